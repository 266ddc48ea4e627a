# The window smoke test: the real application under an Xvfb of its own.
find_program(PYTHON3 python3 REQUIRED)
add_test(NAME window_smoke COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/window/smoke_test.py)
set_tests_properties(window_smoke PROPERTIES
  ENVIRONMENT "LUMERAND_DESKTOP=$<TARGET_FILE:lumerand-desktop>;LUMERAND_SOURCE_DIR=${CMAKE_SOURCE_DIR};LUMERAND_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts"
  LABELS window TIMEOUT 600)

# The window's answers as its own page reads them through fetch.
add_executable(window_fetch_probe ${CMAKE_CURRENT_SOURCE_DIR}/window/fetch_probe.cpp)
target_link_libraries(window_fetch_probe PRIVATE lm_context lm_shell_gtk PkgConfig::WEBKIT)
add_test(NAME window_asset_headers
         COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/window/asset_headers_test.py)
set_tests_properties(window_asset_headers PROPERTIES
  ENVIRONMENT "LUMERAND_FETCH_PROBE=$<TARGET_FILE:window_fetch_probe>;LUMERAND_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  LABELS window TIMEOUT 300)
