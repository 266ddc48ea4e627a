lumerand_test(records_tests
  SOURCES records/record_errors_test.cpp records/state_text_test.cpp records/record_values_test.cpp
  LIBS lm_workspace lm_json)
