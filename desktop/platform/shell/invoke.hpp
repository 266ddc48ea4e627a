// One command call from a page, as the shell hands it to the program's invoke handler.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>

#include "platform/json/value.hpp"

namespace shell {

// Raw bytes sent instead of JSON arguments.
struct Bytes {
  std::string data;
  bool operator==(const Bytes&) const = default;
};

using InvokeBody = std::variant<json::Value, Bytes>;

// A command's answer: a JSON value, or the one line of text that rejects the call.
using InvokeAnswer = std::expected<json::Value, std::string>;

// Values the program registers once; every command can ask for them by type.
class ManagedState {
 public:
  template <class T, class... Args>
  T& emplace(Args&&... args) {
    auto value = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *value;
    values_[std::type_index(typeid(T))] = std::move(value);
    return ref;
  }
  // nullptr when no value of that type was registered.
  template <class T>
  T* try_get() const {
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

struct Invoke {
  std::string command;
  InvokeBody body;
  const ManagedState& state;
  // Called exactly once by a handler that recognised the command.
  std::function<void(InvokeAnswer)> respond;
};

// Returns whether the handler recognised the command name; when it returns
// false it has not answered, and the shell answers "Command {name} not found".
using InvokeHandler = std::function<bool(Invoke&)>;

[[nodiscard]] inline std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace shell
