# Hostile callers of the loopback bridge, driven from python3 against the real executable.
find_program(PYTHON3 python3 REQUIRED)
add_test(NAME hostile_callers COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/hostile/test_hostile.py)
set_tests_properties(hostile_callers PROPERTIES
  ENVIRONMENT "LUMERAND_BRIDGE=$<TARGET_FILE:lumerand-bridge>"
  LABELS hostile TIMEOUT 600)
