lumerand_test(https_url_tests
  SOURCES https/url_test.cpp https/utf8_test.cpp https/proxy_rules_test.cpp
  LIBS lm_https lm_test_support)
lumerand_test(https_client_tests
  SOURCES https/client_test.cpp https/redirect_test.cpp https/tls_test.cpp https/proxy_test.cpp
          https/client_fixture.cpp
  LIBS lm_https_curl lm_test_support)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
lumerand_test(https_roots_tests
  SOURCES https/builtin_roots_test.cpp
  LIBS lm_https_curl lm_test_support OpenSSL::Crypto)
target_compile_definitions(https_roots_tests PRIVATE LUMERAND_ROOTS_DIR="${LUMERAND_ROOTS_DIR}")
