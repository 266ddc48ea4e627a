// Reading a whole input file in the generators.
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace tools {

inline std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    return std::nullopt;
  return bytes;
}

// Writes only when the text changed, so dependants are not rebuilt for nothing.
inline bool write_file_if_changed(const std::string& path, const std::string& text) {
  if (auto old = read_file(path); old && *old == text)
    return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace tools
