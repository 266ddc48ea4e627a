# The loopback bridge's protocol, driven from python3 against the real executable.
find_program(PYTHON3 python3 REQUIRED)
add_test(NAME bridge_protocol
         COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/bridge/test_bridge.py)
set_tests_properties(bridge_protocol PROPERTIES
  ENVIRONMENT "LUMERAND_BRIDGE=$<TARGET_FILE:lumerand-bridge>;LUMERAND_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  LABELS bridge TIMEOUT 600)
