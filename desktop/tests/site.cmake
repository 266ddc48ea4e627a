lumerand_test(site_tests
  SOURCES site/site_request_test.cpp site/site_commands_test.cpp
  LIBS lm_commands lm_https_curl lm_secrets)
