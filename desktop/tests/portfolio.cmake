lumerand_test(portfolio_tests
  SOURCES portfolio/figures_test.cpp portfolio/view_test.cpp portfolio/scale_test.cpp
  LIBS lm_commands)
