# The application context: generated configuration, packed web files, access data.
lumerand_test(context_tests
  SOURCES context/context_values_test.cpp context/embedded_assets_test.cpp
          context/access_data_test.cpp
  LIBS lm_context OpenSSL::Crypto)

# The generators themselves, on small inputs of their own.
add_test(NAME context_generators
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/context/generators_test.py
                 $<TARGET_FILE:lm_gen_context> $<TARGET_FILE:lm_pack_assets>)
