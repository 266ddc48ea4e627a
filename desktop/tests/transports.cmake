# The transports' wire handling: HTTP framing of the bridge, the invoke call both transports share.
lumerand_test(transports_tests
  SOURCES transports/http_request_test.cpp transports/wire_call_test.cpp
  LIBS lm_shell_bridge lm_shell_wire)
