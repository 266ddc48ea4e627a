# Rent receipts: file names, the ten lines, amounts, and the failures of export_quittance.
lumerand_test(receipt_tests
  SOURCES receipt/receipt_test.cpp
  LIBS lm_commands)
