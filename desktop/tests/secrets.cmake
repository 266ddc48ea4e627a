# The secret stores: in memory, and the Secret Service on a real keyring, on no bus, on a frozen one.
lumerand_test(secrets_memory_tests
  SOURCES secrets/memory_store_test.cpp
  LIBS lm_secrets)

lumerand_test(secrets_keyring_tests
  SOURCES secrets/keyring_store_test.cpp
  LIBS lm_secrets_libsecret
  LABELS keyring)

lumerand_test(secrets_no_bus_tests
  SOURCES secrets/no_bus_store_test.cpp
  LIBS lm_secrets_libsecret
  ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent")
set_tests_properties(secrets_no_bus_tests PROPERTIES ENVIRONMENT_MODIFICATION "DISPLAY=unset:")

lumerand_test(secrets_frozen_service_tests
  SOURCES secrets/frozen_service_test.cpp
  LIBS lm_secrets_libsecret PkgConfig::LIBSECRET
  ENV "ASAN_OPTIONS=fast_unwind_on_malloc=0;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/secrets/gio_cancelled_init.supp")

set_tests_properties(secrets_keyring_tests secrets_no_bus_tests secrets_frozen_service_tests
  PROPERTIES FAIL_REGULAR_EXPRESSION "sek-Vb7")
