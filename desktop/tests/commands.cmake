lumerand_test(commands_tests
  SOURCES commands/held_test.cpp commands/record_id_test.cpp
  LIBS lm_commands)
