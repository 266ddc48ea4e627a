# The real window runs the real page: Xvfb, the keyring session of the run, a site on 127.0.0.1.
find_program(PYTHON3 python3 REQUIRED)
add_test(NAME window_page COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/window_page/window_page_test.py)
# Serial: the window smoke test writes the same keyring entry.
set_tests_properties(window_page PROPERTIES
  ENVIRONMENT "LUMERAND_DESKTOP=$<TARGET_FILE:lumerand-desktop>;LUMERAND_SOURCE_DIR=${CMAKE_SOURCE_DIR};LUMERAND_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts"
  SKIP_RETURN_CODE 77 RUN_SERIAL ON LABELS window TIMEOUT 300)
