# The window smoke test: the real application under an Xvfb of its own.
find_program(PYTHON3 python3 REQUIRED)
add_test(NAME window_smoke COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/window/smoke_test.py)
set_tests_properties(window_smoke PROPERTIES
  ENVIRONMENT "LUMERAND_DESKTOP=$<TARGET_FILE:lumerand-desktop>;LUMERAND_SOURCE_DIR=${CMAKE_SOURCE_DIR};LUMERAND_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts"
  LABELS window TIMEOUT 600)
