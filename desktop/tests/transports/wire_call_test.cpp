// One invoke call off the wire: key, argument kinds, names, origins and answers.
#include "platform/shell/bridge/wire_call.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/json/writer.hpp"
#include "shell/test_transport.hpp"

namespace {

using shell::wire::answer_wire_call;
using shell::wire::WireAnswer;
using shell::wire::WireCall;

// A handler that answers "echo" with what it received: the JSON arguments,
// or {"bytes": text} for raw bytes.
class WireCallTest : public testing::Test {
 protected:
  // Builds an app whose only handler answers "echo" and declines other commands by returning
  // false; App sits in an optional because it exists only once build succeeds.
  void SetUp() override {
    shell::Builder builder;
    builder.invoke_handler([](shell::Invoke& call) {
      if (call.command != "echo")
        return false;
      if (auto* bytes = std::get_if<shell::Bytes>(&call.body))
        call.respond(json::Value(json::Object{{"bytes", json::Value(bytes->data)}}));
      else
        call.respond(std::get<json::Value>(call.body));
      return true;
    });
    auto built = builder.build(shell::AppContext{}, transport_);
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
  }

  // Every call carries the app's current invoke key and window label "main", so tests vary only
  // the command, content type, body and origin.
  WireAnswer send(std::string_view command, std::string_view content_type, std::string body,
                  shell::Origin origin = {}) {
    WireCall call;
    call.encoded_command = command;
    call.key = app_->invoke_key();
    call.content_type = content_type;
    call.body = std::move(body);
    call.origin = std::move(origin);
    call.window_label = "main";
    return answer_wire_call(*app_, std::move(call));
  }

  TestTransport transport_;
  std::optional<shell::App> app_;
};

TEST_F(WireCallTest, JsonOrBytesByTheContentType) {
  struct Case {
    const char* content_type;
    const char* body;
    WireAnswer answer;
  };
  // Objects come back with sorted keys; the content type matches in any case, ignoring parameters
  // and surrounding spaces, while anything else, even "application/jsonx" or nothing, arrives as
  // bytes. A body that doesn't parse gets 400 with the parser's message and position.
  const Case cases[] = {
      {"application/json", R"({"b":[1,2.5],"a":"é"})", {200, R"({"a":"é","b":[1,2.5]})"}},
      {"Application/JSON; charset=utf-8", "{}", {200, "{}"}},
      {" application/json ;x=y", "[true]", {200, "[true]"}},
      {"application/octet-stream", R"({"a":1})", {200, R"({"bytes":"{\"a\":1}"})"}},
      {"application/jsonx", "{}", {200, R"({"bytes":"{}"})"}},
      {"", "raw", {200, R"({"bytes":"raw"})"}},
      {"application/json", R"({"a":)", {400, R"("EOF while parsing a value at line 1 column 5")"}},
      {"application/json", "", {400, R"("EOF while parsing a value at line 1 column 0")"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.content_type) + " / " + c.body);
    EXPECT_EQ(send("echo", c.content_type, c.body), c.answer);
  }
}

TEST_F(WireCallTest, CommandNamesArePercentDecodedIntoValidText) {
  // %68 is "h", so "ec%68o" reaches the echo handler.
  EXPECT_EQ(send("ec%68o", "application/json", "7"), (WireAnswer{200, "7"}));
  EXPECT_EQ(send("caf%C3%A9", "application/json", "{}"),
            (WireAnswer{400, "\"Command café not found\""}));
  // A stray byte must not make the answer invalid JSON text.
  EXPECT_EQ(send("x%FFy", "application/json", "{}"),
            (WireAnswer{400, "\"Command x\xEF\xBF\xBDy not found\""}));
  // A decoded plugin command that this app's access list doesn't grant gets the ACL message
  // instead of "not found".
  EXPECT_EQ(send("plugin%3Awindow%7Cset_title", "application/json", "{}"),
            (WireAnswer{400, "\"Command plugin:window|set_title not allowed by ACL\""}));
}

TEST_F(WireCallTest, ARemoteOriginIsRefusedBeforeTheHandler) {
  // echo has a handler, yet this origin gets the same ACL refusal, so the origin check comes
  // before dispatch.
  EXPECT_EQ(send("echo", "application/json", "{}", shell::Origin{false, "https://evil.example"}),
            (WireAnswer{400, "\"Command echo not allowed by ACL\""}));
}

TEST_F(WireCallTest, AMissingOrWrongKeyIs403BeforeTheBodyIsRead) {
  std::string refused;
  json::write_string(shell::invalid_invoke_key, refused);
  const std::string key = app_->invoke_key();
  // An empty key, one missing its first character, one with an extra character and 32 zeros all
  // get 403; the body "not json" would give 400 if parsed, so the key is checked first.
  for (std::string sent : {std::string(), key.substr(1), key + "0", std::string(32, '0')}) {
    WireCall call;
    call.encoded_command = "echo";
    call.key = sent;
    call.content_type = "application/json";
    call.body = "not json";
    call.window_label = "main";
    EXPECT_EQ(answer_wire_call(*app_, std::move(call)), (WireAnswer{403, refused})) << sent;
  }
}

}  // namespace
