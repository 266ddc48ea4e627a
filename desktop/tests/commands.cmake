lumerand_test(commands_tests
  SOURCES commands/held_test.cpp commands/record_id_test.cpp commands/dispatch_test.cpp
          commands/workspace_commands_test.cpp
  LIBS lm_commands lm_secrets)
