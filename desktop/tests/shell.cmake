# The shell core: asset lookup, Brotli streams, invoke core and access check.
lumerand_test(shell_tests
  SOURCES shell/asset_lookup_test.cpp shell/invoke_core_test.cpp shell/mime_sniff_test.cpp
          shell/semver_test.cpp
  LIBS lm_shell PkgConfig::BROTLI)

# The page-side API script, run in node with a stand-in transport hook.
add_executable(shell_print_page_api shell/print_page_api.cpp)
target_link_libraries(shell_print_page_api PRIVATE lm_shell)
add_test(NAME shell_page_api
         COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/shell/page_api_test.js
                 $<TARGET_FILE:shell_print_page_api>)
