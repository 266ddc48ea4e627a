# Crash soak of the state file through the loopback bridge: 50 SIGKILLs at random moments.
# A long run by hand: LUMERAND_BRIDGE=build/bin/lumerand-bridge python3 tests/soak/soak.py --kills 1000 --max-minutes 120
find_program(PYTHON3 python3 REQUIRED)
add_test(NAME soak_kills COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/soak/soak.py --kills 50)
set_tests_properties(soak_kills PROPERTIES
  ENVIRONMENT "LUMERAND_BRIDGE=$<TARGET_FILE:lumerand-bridge>"
  LABELS soak TIMEOUT 1200)
