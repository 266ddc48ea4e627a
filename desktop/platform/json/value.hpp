// The in-memory JSON value: null, boolean, number, string, array, object.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json {

class Value;

using Array = std::vector<Value>;

// Members kept once per key in ascending byte order of the keys (std::string
// compares as unsigned char, so a key that is a prefix of another comes
// first). One sorted array: records have about ten members, and a view holds
// tens of thousands of records, so a node per member would cost far more.
class Object {
 public:
  using value_type = std::pair<std::string, Value>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  Object() = default;
  // A key given twice keeps its first member.
  Object(std::initializer_list<value_type> members);

  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  std::size_t size() const;
  bool empty() const;
  void reserve(std::size_t n);

  iterator find(std::string_view key);
  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const;
  // Adds the member unless the key is there already.
  std::pair<iterator, bool> emplace(std::string key, Value value);
  // Adds the member, or replaces the value of the one with that key.
  std::pair<iterator, bool> insert_or_assign(std::string key, Value value);

  bool operator==(const Object& other) const;

 private:
  iterator lower_bound(std::string_view key);
  std::vector<value_type> members_;
};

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

inline Object::iterator Object::begin() {
  return members_.begin();
}
inline Object::iterator Object::end() {
  return members_.end();
}
inline Object::const_iterator Object::begin() const {
  return members_.begin();
}
inline Object::const_iterator Object::end() const {
  return members_.end();
}
inline std::size_t Object::size() const {
  return members_.size();
}
inline bool Object::empty() const {
  return members_.empty();
}
inline void Object::reserve(std::size_t n) {
  members_.reserve(n);
}
inline bool Object::contains(std::string_view key) const {
  return find(key) != end();
}

inline Object::Object(std::initializer_list<value_type> members) {
  members_.reserve(members.size());
  for (const auto& member : members) emplace(member.first, member.second);
}

inline Object::iterator Object::lower_bound(std::string_view key) {
  return std::lower_bound(members_.begin(), members_.end(), key,
                          [](const value_type& member, std::string_view k) {
                            return std::string_view(member.first) < k;
                          });
}

inline Object::iterator Object::find(std::string_view key) {
  auto it = lower_bound(key);
  return it != members_.end() && it->first == key ? it : members_.end();
}

inline Object::const_iterator Object::find(std::string_view key) const {
  return const_cast<Object*>(this)->find(key);
}

inline std::pair<Object::iterator, bool> Object::emplace(std::string key, Value value) {
  // Members usually arrive in key order: then the new one simply goes last.
  if (members_.empty() || std::string_view(members_.back().first) < key) {
    members_.emplace_back(std::move(key), std::move(value));
    return {members_.end() - 1, true};
  }
  auto it = lower_bound(key);
  if (it != members_.end() && it->first == key)
    return {it, false};
  return {members_.emplace(it, std::move(key), std::move(value)), true};
}

inline std::pair<Object::iterator, bool> Object::insert_or_assign(std::string key, Value value) {
  auto [it, added] = emplace(std::move(key), Value());
  it->second = std::move(value);
  return {it, added};
}

inline bool Object::operator==(const Object& other) const {
  return members_ == other.members_;
}

}  // namespace json
