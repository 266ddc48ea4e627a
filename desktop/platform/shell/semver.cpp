// Semantic version texts: "MAJOR.MINOR.PATCH" with optional "-pre" and "+build".
#include "platform/shell/context.hpp"

#include <charconv>

namespace shell {
namespace {

// ASCII letters, digits and the hyphen are the only characters an identifier may hold.
bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated identifiers, none empty.
bool valid_identifiers(std::string_view text) {
  // An empty text has no identifier, so "1.2.3+" with nothing after the plus fails.
  if (text.empty())
    return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    // With no dot left the count is npos, so the part runs to the end of the text.
    std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // A doubled, leading or trailing dot leaves an empty part, as in "rc..1" or "rc.", and fails.
    if (part.empty())
      return false;
    for (char c : part)
      if (!is_identifier_char(c))
        return false;
    if (dot == std::string_view::npos)
      return true;
    start = dot + 1;
  }
}

// A number without a leading zero (except "0" itself).
std::optional<std::uint64_t> read_number(std::string_view& text) {
  // Consumes the digits from the caller's view, only on success.
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Rejects "01" but keeps "0" and "10".
  if (digits == 0 || (digits > 1 && text[0] == '0'))
    return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + digits, value);
  // A value past the 64-bit range makes from_chars fail, so the version is invalid.
  if (ec != std::errc())
    return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  const std::string invalid = "invalid version `" + std::string(text) + "`";
  SemVer version;
  std::string_view rest = text;
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (rest.empty() || rest.front() != '.')
        return std::unexpected(invalid);
      rest.remove_prefix(1);
    }
    auto number = read_number(rest);
    if (!number)
      return std::unexpected(invalid);
    *fields[i] = *number;
  }
  // After the patch number, the first "+" splits the rest: "-rc.1+b5" gives head "-rc.1" and build
  // "b5".
  std::size_t plus = rest.find('+');
  std::string_view build =
      plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
  std::string_view head = rest.substr(0, plus);
  if (plus != std::string_view::npos && !valid_identifiers(build))
    return std::unexpected(invalid);
  if (!head.empty()) {
    // Anything else left after the patch, such as "x" in "1.2.3x", fails here.
    if (head.front() != '-' || !valid_identifiers(head.substr(1)))
      return std::unexpected(invalid);
    version.pre_release = std::string(head.substr(1));
  }
  version.build_metadata = std::string(build);
  return version;
}

}  // namespace shell
