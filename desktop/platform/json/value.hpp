// The in-memory JSON value: null, boolean, number, string, array, object.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json {

class Value;

using Array = std::vector<Value>;
// std::string compares its bytes as unsigned char, so members come in
// ascending byte order, a key that is a prefix of another first.
using Object = std::map<std::string, Value, std::less<>>;

enum class Kind { Null, Bool, UInt, Int, Double, String, Array, Object };

// A number is exactly one of: a non-negative integer (UInt), a negative
// integer (Int), or a double. Text with a fraction or an exponent gives a
// double even when it is whole.
class Value {
 public:
  using Storage = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double,
                               std::string, Array, Object>;

  Value() : storage_(nullptr) {}
  Value(std::nullptr_t) : storage_(nullptr) {}
  Value(bool b) : storage_(b) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T n)
      : storage_(integer_storage(n)) {}
  Value(double d) : storage_(d) {}
  Value(const char* s) : storage_(std::string(s)) {}
  Value(std::string s) : storage_(std::move(s)) {}
  Value(std::string_view s) : storage_(std::string(s)) {}
  Value(Array a) : storage_(std::move(a)) {}
  Value(Object o) : storage_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const {
    return kind() == Kind::UInt || kind() == Kind::Int || kind() == Kind::Double;
  }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Checked access: nullptr when the value holds another kind.
  const bool* as_bool() const { return std::get_if<bool>(&storage_); }
  const std::uint64_t* as_uint() const { return std::get_if<std::uint64_t>(&storage_); }
  const std::int64_t* as_int() const { return std::get_if<std::int64_t>(&storage_); }
  const double* as_double() const { return std::get_if<double>(&storage_); }
  const std::string* as_string() const { return std::get_if<std::string>(&storage_); }
  std::string* as_string() { return std::get_if<std::string>(&storage_); }
  const Array* as_array() const { return std::get_if<Array>(&storage_); }
  Array* as_array() { return std::get_if<Array>(&storage_); }
  const Object* as_object() const { return std::get_if<Object>(&storage_); }
  Object* as_object() { return std::get_if<Object>(&storage_); }

  // Object member lookup; never inserts. nullptr when absent or not an object.
  const Value* find(std::string_view key) const {
    const Object* object = as_object();
    if (!object)
      return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
  }
  Value* find(std::string_view key) {
    Object* object = as_object();
    if (!object)
      return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
  }

  const Storage& storage() const { return storage_; }
  Storage& storage() { return storage_; }

  bool operator==(const Value&) const = default;

 private:
  template <std::integral T>
  static Storage integer_storage(T n) {
    if constexpr (std::is_signed_v<T>) {
      if (n < 0)
        return Storage(std::in_place_index<3>, static_cast<std::int64_t>(n));
    }
    return Storage(std::in_place_index<2>, static_cast<std::uint64_t>(n));
  }

  Storage storage_;
};

}  // namespace json
