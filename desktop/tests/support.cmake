# Shared by the suites that talk to test servers: python3 children on 127.0.0.1 and their records.
add_library(lm_test_support STATIC support/python_server.cpp)
target_include_directories(lm_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
