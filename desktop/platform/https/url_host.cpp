/*
 * Turns a URL's host text into its serialized form for parse_url. A bracketed host goes to the
 * IPv6 parser. A non-special scheme's host is only checked for forbidden code points and encoded
 * for C0 controls. A special scheme's host is percent-decoded, lower-cased, Punycode-encoded per
 * label and checked again, then read as IPv4 when its last label is numeric. Each failure gives
 * nullopt, which fails the whole URL.
 */
#include "platform/https/url_host.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/https/url_text.hpp"
#include "platform/text/hex_value.hpp"
#include "platform/text/percent_decode.hpp"
#include "platform/text/utf8.hpp"

namespace https {
namespace {

using namespace url_text;

bool forbidden_host(char32_t c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Domains also forbid C0 controls, '%' and DEL, checked after percent-decoding.
bool forbidden_domain(char32_t c) {
  return forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// One part of an IPv4 address: decimal, 0x hex or 0-prefixed octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  // "0x" with no digits leaves an empty part that reads as 0; a digit at or above the radix, as
  // '8' in "08", rejects the part.
  if (part.empty())
    return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    const int digit = text::hex_value(c);
    if (digit < 0 || digit >= radix)
      return std::nullopt;
    // Anything this large is out of range anyway; stop before overflowing.
    value = value > (std::uint64_t{1} << 40) ? value : value * radix + digit;
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The last label, ignoring one trailing empty label, decides: all decimal digits or a valid IPv4
// number sends the host to parse_ipv4, so "a.09" goes there and fails.
bool ends_in_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1)
      return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
    return true;
  return ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  // One trailing dot is ignored, as in "1.2.3.4.".
  if (parts.back().empty() && parts.size() > 1)
    parts.pop_back();
  if (parts.size() > 4)
    return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = ipv4_number(part);
    if (!n)
      return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255)
      return std::nullopt;
  // All but the last number must fit a byte and the last fills the remaining bytes, e.g. "127.1"
  // gives 1 < 2^24 and serializes as 127.0.0.1.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size()))))
    return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift)
      out.push_back('.');
  }
  return out;
}

std::optional<std::string> parse_ipv6(std::u32string_view in) {
  std::array<std::uint16_t, 8> pieces{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) { return i < in.size() ? in[i] : eof; };
  // A leading "::" compresses; a single leading ':' fails. compress records the piece where the
  // zero run goes.
  if (at(p) == ':') {
    if (at(p + 1) != ':')
      return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != eof) {
    if (piece == 8)
      return std::nullopt;
    if (at(p) == ':') {
      if (compress != -1)
        return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // Up to four hex digits form a piece; a fifth leaves p on a hex digit, which the checks below
    // reject.
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + text::hex_value(static_cast<char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0)
        return std::nullopt;
      p -= length;
      if (piece > 6)
        return std::nullopt;
      int seen = 0;
      while (at(p) != eof) {
        int part = -1;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (!is_digit(at(p)))
          return std::nullopt;
        while (is_digit(at(p))) {
          const int digit = static_cast<int>(at(p) - '0');
          // A leading zero followed by more digits fails, so "01" fails while "0" is accepted.
          if (part == -1)
            part = digit;
          else if (part == 0)
            return std::nullopt;
          else
            part = part * 10 + digit;
          if (part > 255)
            return std::nullopt;
          ++p;
        }
        pieces[piece] = static_cast<std::uint16_t>(pieces[piece] * 0x100 + part);
        ++seen;
        if (seen == 2 || seen == 4)
          ++piece;
      }
      if (seen != 4)
        return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (at(p) == eof)
        return std::nullopt;
    } else if (at(p) != eof) {
      return std::nullopt;
    }
    pieces[piece++] = static_cast<std::uint16_t>(value);
  }
  // With compression, pieces after compress move to the end and zeros fill the gap, e.g. "::1"
  // stores 1 at index 1 and moves it to index 7.
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(pieces[piece], pieces[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  // The first longest run of two or more zero pieces becomes "::".
  int best = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    // The previous piece already ended with ':', so one more makes "::", except at index 0; pieces
    // 1,0,0,0,0,0,0,1 print as "[1::1]".
    if (i == best) {
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    std::string hex;
    for (unsigned v = pieces[i]; hex.empty() || v; v >>= 4)
      hex.insert(hex.begin(), digits[v & 0xF]);
    out += hex;
    if (i != 7)
      out.push_back(':');
  }
  return out + "]";
}

// RFC 3492 Punycode of one label.
std::optional<std::string> punycode(std::u32string_view label) {
  constexpr std::uint32_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
  const auto digit = [](std::uint32_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26);
  };
  const auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((base - tmin) * tmax) / 2) {
      delta /= base - tmin;
      k += base;
    }
    return k + (base - tmin + 1) * delta / (delta + skew);
  };
  std::string out;
  // Basic code points are copied first in input order, with '-' after them only when there are
  // some.
  for (char32_t c : label)
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
  const std::uint32_t basic = static_cast<std::uint32_t>(out.size());
  std::uint32_t handled = basic;
  if (basic > 0)
    out.push_back('-');
  std::uint32_t n = 0x80, delta = 0, bias = 72;
  // Each round takes the smallest unhandled code point m, advances delta by (m - n) times (handled
  // + 1), and emits a variable-length number for every occurrence of m; 32-bit overflow fails the
  // label.
  while (handled < label.size()) {
    std::uint32_t m = 0xFFFFFFFF;
    for (char32_t c : label)
      if (c >= n && c < m)
        m = c;
    if ((m - n) > (0xFFFFFFFF - delta) / (handled + 1))
      return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : label) {
      if (c < n && ++delta == 0)
        return std::nullopt;
      if (c != n)
        continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = base;; k += base) {
        const std::uint32_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
        if (q < t)
          break;
        out.push_back(digit(t + (q - t) % (base - t)));
        q = (q - t) / (base - t);
      }
      out.push_back(digit(q));
      // bias adapts after each encoded code point, dividing by damp only after the first one.
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

// Lower-cases the name and writes labels that aren't ASCII in Punycode. The
// case mapping covers ASCII and Latin-1 only, not the whole Unicode table.
std::optional<std::string> domain_to_ascii(std::u32string domain) {
  for (char32_t& c : domain) {
    // Three further code points count as dots and become '.' before labels are split.
    if (c == 0x3002 || c == 0xFF0E || c == 0xFF61)
      c = '.';
    else if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
      c += 32;
  }
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    if (i < domain.size() && domain[i] != '.')
      continue;
    const std::u32string_view label(domain.data() + start, i - start);
    bool ascii = true;
    for (char32_t c : label) ascii = ascii && c < 0x80;
    // ASCII labels pass unchanged; others become "xn--" plus their Punycode.
    if (ascii) {
      out += to_utf8(label);
    } else {
      auto encoded = punycode(label);
      if (!encoded)
        return std::nullopt;
      out += "xn--" + *encoded;
    }
    if (i < domain.size())
      out.push_back('.');
    start = i + 1;
  }
  if (out.empty())
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> parse_host(std::u32string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']')
      return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) {
    for (char32_t c : input)
      if (forbidden_host(c))
        return std::nullopt;
    std::string out;
    for (char32_t c : input) percent_encode(out, c, EncodeSet::c0_control);
    return out;
  }
  // Escapes are decoded first, so "%41" ends up as "a", and an escaped forbidden character is
  // caught by the check below.
  const std::string decoded = text::decode_utf8_lossy(text::percent_decode(to_utf8(input)));
  auto ascii = domain_to_ascii(code_points(decoded));
  if (!ascii)
    return std::nullopt;
  for (char c : *ascii)
    if (forbidden_domain(static_cast<unsigned char>(c)))
      return std::nullopt;
  if (ends_in_number(*ascii))
    return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace https
