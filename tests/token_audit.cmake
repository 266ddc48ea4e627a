# Where the site token may and may not go, through the bridge and a recording site on 127.0.0.1.
find_program(PYTHON3 python3 REQUIRED)
add_test(NAME token_audit
         COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/token_audit/test_token_audit.py)
set_tests_properties(token_audit PROPERTIES
  ENVIRONMENT "LUMERAND_BRIDGE=$<TARGET_FILE:lumerand-bridge>"
  LABELS token_audit TIMEOUT 600)
