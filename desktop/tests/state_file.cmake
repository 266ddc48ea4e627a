# The data directory, save_state and load_state: on disk, with the in-memory
# store, a real keyring, and no secret service at all. The token must never
# reach the tests' output.
lumerand_test(state_file_tests
  SOURCES state_file/data_dir_test.cpp state_file/save_state_test.cpp state_file/load_state_test.cpp
  LIBS lm_workspace)

lumerand_test(state_file_keyring_tests
  SOURCES state_file/keyring_state_test.cpp
  LIBS lm_workspace lm_secrets_libsecret
  LABELS keyring)

lumerand_test(state_file_no_keyring_tests
  SOURCES state_file/no_keyring_state_test.cpp
  LIBS lm_workspace lm_secrets_libsecret
  ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent")
set_tests_properties(state_file_no_keyring_tests PROPERTIES ENVIRONMENT_MODIFICATION "DISPLAY=unset:")

set_tests_properties(state_file_tests state_file_keyring_tests state_file_no_keyring_tests
  PROPERTIES FAIL_REGULAR_EXPRESSION "tok-Zq81")
