lumerand_test(https_url_tests
  SOURCES https/url_test.cpp https/utf8_test.cpp https/proxy_rules_test.cpp
  LIBS lm_https lm_test_support)
lumerand_test(https_client_tests
  SOURCES https/client_test.cpp https/redirect_test.cpp https/tls_test.cpp https/proxy_test.cpp
          https/client_fixture.cpp
  LIBS lm_https_curl lm_test_support)
