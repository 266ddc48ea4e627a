// The shell's argument texts: a missing key, a bytes payload, a value of the wrong kind.
#include "lib/commands/arguments.hpp"

#include "platform/json/found.hpp"

namespace commands {

std::expected<std::string, std::string> Arguments::text(std::string_view key) const {
  auto value = find(key);
  if (!value)
    return std::unexpected(std::move(value).error());
  const std::string* text = (*value)->as_string();
  if (!text)
    return std::unexpected(
        invalid(key, "invalid type: " + json::describe_found(**value) + ", expected a string"));
  return *text;
}

std::expected<const json::Value*, std::string> Arguments::find(std::string_view key) const {
  const json::Value* arguments = std::get_if<json::Value>(&body_);
  if (!arguments)
    return std::unexpected(invalid(key, "command " + std::string(command_) +
                                            " expected a value for key " + std::string(key) +
                                            " but the IPC call used a bytes payload"));
  // Arguments that are not an object have no keys, so find() gives nothing.
  const json::Value* value = arguments->find(key);
  if (!value)
    return std::unexpected(invalid(
        key, "command " + std::string(command_) + " missing required key " + std::string(key)));
  return value;
}

std::string Arguments::invalid(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
         "`: " + std::string(reason);
}

}  // namespace commands
