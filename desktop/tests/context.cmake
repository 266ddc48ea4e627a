# The application context: generated configuration, packed web files, access data.
lumerand_test(context_tests
  SOURCES context/context_values_test.cpp context/embedded_assets_test.cpp
          context/access_data_test.cpp
  LIBS lm_context OpenSSL::Crypto)
