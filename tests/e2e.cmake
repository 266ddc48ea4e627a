# Page tests: the real page in Debian's Chromium, driven by playwright-core (node_modules from
# package-lock.json), against the loopback bridge; one ctest entry per test file.
find_program(LUMERAND_NODE node REQUIRED)
file(GLOB e2e_page_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/*.test.mjs)
list(SORT e2e_page_tests)
foreach(file ${e2e_page_tests})
  get_filename_component(name ${file} NAME_WE)
  add_test(NAME e2e_page_${name} COMMAND ${LUMERAND_NODE} --test ${file} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(e2e_page_${name} PROPERTIES
    ENVIRONMENT "LUMERAND_BRIDGE=${CMAKE_BINARY_DIR}/bin/lumerand-bridge;LUMERAND_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts"
    LABELS e2e
    TIMEOUT 600)
endforeach()

add_test(NAME e2e_site_origin
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/site_origin.cmake)
set_tests_properties(e2e_site_origin PROPERTIES LABELS e2e)
