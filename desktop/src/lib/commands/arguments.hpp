// Reading one call's arguments, with the shell's texts for an argument that cannot be read.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"
#include "platform/shell/invoke.hpp"

namespace commands {

class Arguments {
 public:
  // Both stay the caller's and must outlive the reader.
  Arguments(std::string_view command, const shell::InvokeBody& body)
      : command_(command), body_(body) {}

  // Fails with "invalid args `{key}` for command `{command}`: {reason}".
  [[nodiscard]] std::expected<std::string, std::string> text(std::string_view key) const;

  // The record read from the member with the payload reader; its message
  // becomes the reason of the same argument-error text.
  template <class Record>
  [[nodiscard]] std::expected<Record, std::string> record(
      std::string_view key,
      std::expected<Record, std::string> (*reader)(const json::Value&)) const {
    auto value = find(key);
    if (!value)
      return std::unexpected(std::move(value).error());
    auto read = reader(**value);
    if (!read)
      return std::unexpected(invalid(key, read.error()));
    return std::move(read).value();
  }

 private:
  [[nodiscard]] std::expected<const json::Value*, std::string> find(std::string_view key) const;
  [[nodiscard]] std::string invalid(std::string_view key, std::string_view reason) const;

  std::string_view command_;
  const shell::InvokeBody& body_;
};

}  // namespace commands
