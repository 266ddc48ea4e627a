lumerand_test(json_tests
  SOURCES json/parse_test.cpp json/writer_test.cpp json/found_test.cpp
  LIBS lm_json)
