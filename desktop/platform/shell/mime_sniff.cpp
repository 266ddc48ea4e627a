// The byte patterns of known types, tried in the browsers' order.
#include "platform/shell/mime_sniff.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "platform/shell/media_signatures.hpp"

namespace shell {
namespace {

using namespace std::string_view_literals;

// Bytes beyond these are never looked at.
constexpr std::size_t header_size = 1445;

// Tab, line feed, form feed, carriage return and space count as whitespace here.
bool is_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\x0C' || c == '\r' || c == ' ';
}

// A pattern of bytes at the start; where the mask has 0x00 any byte matches.
// An empty mask compares every byte.
struct Pattern {
  std::string_view bytes;
  std::string_view mask;
  std::string_view type;
};

bool matches(std::string_view header, const Pattern& p) {
  // A header shorter than the pattern never matches, even where the mask would ignore the missing
  // bytes.
  if (header.size() < p.bytes.size())
    return false;
  for (std::size_t i = 0; i < p.bytes.size(); ++i) {
    // An empty mask acts as 0xFF at every position.
    const char mask = p.mask.empty() ? '\xFF' : p.mask[i];
    // For example, the RIFF masks zero bytes 4–7, so any chunk size matches there.
    if ((header[i] & mask) != (p.bytes[i] & mask))
      return false;
  }
  return true;
}

// Patterns are tried in array order, and the first hit wins. An empty view means nothing matched.
std::string_view first_match(std::string_view header, std::span<const Pattern> patterns) {
  for (const Pattern& p : patterns)
    if (matches(header, p))
      return p.type;
  return {};
}

// Tags that open an HTML document, matched without regard to case after
// leading whitespace, and only when a space or ">" ends them.
constexpr std::array html_tags = {
    "<!DOCTYPE HTML"sv,
    "<HTML"sv,
    "<HEAD"sv,
    "<SCRIPT"sv,
    "<IFRAME"sv,
    "<H1"sv,
    "<DIV"sv,
    "<FONT"sv,
    "<TABLE"sv,
    "<A"sv,
    "<STYLE"sv,
    "<TITLE"sv,
    "<B"sv,
    "<BODY"sv,
    "<BR"sv,
    "<P"sv,
    "<!--"sv,
};

// Only ASCII letters are folded, because the tags are all uppercase.
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool opens_html(std::string_view text) {
  for (std::string_view tag : html_tags) {
    // At least one byte must follow the tag so its terminator can be checked, so text ending right
    // after "<HTML" does not count.
    if (text.size() <= tag.size())
      continue;
    if (!std::equal(tag.begin(), tag.end(), text.begin(),
                    [](char t, char c) { return t == upper(c); }))
      continue;
    // "<b>" matches "<B", but "<br>" fails "<B" because 'R' follows the tag; it then matches "<BR"
    // further down the list.
    if (text[tag.size()] == ' ' || text[tag.size()] == '>')
      return true;
  }
  return false;
}

// The last three patterns check byte-order marks. Their final byte is masked out but must still be
// present.
constexpr std::array text_formats = {
    Pattern{"%!PS-Adobe-"sv, {}, "application/postscript"},
    Pattern{"\xFE\xFF\x00\x00"sv, "\xFF\xFF\x00\x00"sv, "text/plain"},
    Pattern{"\xFF\xFE\x00\x00"sv, "\xFF\xFF\x00\x00"sv, "text/plain"},
    Pattern{"\xEF\xBB\xBF\x00"sv, "\xFF\xFF\xFF\x00"sv, "text/plain"},
};

constexpr std::array images = {
    Pattern{"\x00\x00\x01\x00"sv, {}, "image/x-icon"},
    Pattern{"\x00\x00\x02\x00"sv, {}, "image/x-icon"},
    Pattern{"BM"sv, {}, "image/bmp"},
    Pattern{"GIF87a"sv, {}, "image/gif"},
    Pattern{"GIF89a"sv, {}, "image/gif"},
    Pattern{"RIFF\x00\x00\x00\x00WEBPVP"sv,
            "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/webp"},
    Pattern{"\x89PNG\r\n\x1A\n"sv, {}, "image/png"},
    Pattern{"\xFF\xD8\xFF"sv, {}, "image/jpeg"},
};

// Bytes 4–7, the chunk size, are ignored.
constexpr std::string_view riff_mask = "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv;

constexpr std::array audio_and_video = {
    Pattern{".snd"sv, {}, "audio/basic"},
    Pattern{"FORM\x00\x00\x00\x00"
            "AIFF"sv,
            riff_mask, "audio/aiff"},
    Pattern{"ID3"sv, {}, "audio/mpeg"},
    Pattern{"OggS\x00"sv, {}, "application/ogg"},
    Pattern{"MThd\x00\x00\x00\x06"sv, {}, "audio/midi"},
    Pattern{"RIFF\x00\x00\x00\x00"
            "AVI "sv,
            riff_mask, "video/avi"},
    Pattern{"RIFF\x00\x00\x00\x00"
            "WAVE"sv,
            riff_mask, "audio/wave"},
};

// Embedded OpenType: "LP" after 34 bytes of anything.
constexpr std::string_view eot_mask =
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF"sv;

// The EOT pattern is 36 bytes long and compares only the last two.
constexpr std::array fonts = {
    Pattern{"\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
            "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00LP"sv,
            eot_mask, "application/vnd.ms-fontobject"},
    Pattern{"\x00\x01\x00\x00"sv, {}, "font/ttf"},
    Pattern{"OTTO"sv, {}, "font/otf"},
    Pattern{"ttcf"sv, {}, "font/collection"},
    Pattern{"wOFF"sv, {}, "font/woff"},
    Pattern{"wOF2"sv, {}, "font/woff2"},
};

constexpr std::array archives = {
    Pattern{"\x1F\x8B\x08"sv, {}, "application/x-gzip"},
    Pattern{"PK\x03\x04"sv, {}, "application/zip"},
    Pattern{"Rar \x1A\x07\x00"sv, {}, "application/x-rar-compressed"},
};

template <std::size_t n>
constexpr bool well_formed(const std::array<Pattern, n>& patterns) {
  for (const Pattern& p : patterns)
    if (!p.mask.empty() && p.mask.size() != p.bytes.size())
      return false;
  return true;
}
// Any mask that is set must have the pattern's length, or matches would index past its end. This
// is checked at compile time.
static_assert(well_formed(text_formats) && well_formed(images) && well_formed(audio_and_video) &&
              well_formed(fonts) && well_formed(archives));

bool is_binary_data_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  // Control bytes count as binary, except tab, line feed, form feed, carriage return and 0x1B.
  return b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F);
}

std::string_view audio_or_video(std::string_view header) {
  // Fixed patterns come first, so MP3 with an ID3 tag matches here. Untagged MP3 needs two
  // consecutive frame headers.
  if (std::string_view type = first_match(header, audio_and_video); !type.empty())
    return type;
  if (is_mp4(header))
    return "video/mp4";
  if (is_webm(header))
    return "video/webm";
  if (is_mp3_without_id3(header))
    return "audio/mpeg";
  return {};
}

}  // namespace

std::string_view sniff_unknown_type(std::string_view bytes) {
  // At most 1445 bytes are examined.
  const std::string_view header = bytes.substr(0, header_size);
  // Leading whitespace is skipped only for the HTML and XML checks, and the other checks use the
  // raw header.
  std::string_view text = header;
  while (!text.empty() && is_whitespace(text.front())) text.remove_prefix(1);
  if (opens_html(text))
    return "text/html";
  if (text.starts_with("<?xml"))
    return "text/xml";
  if (header.starts_with("%PDF-"))
    return "application/pdf";
  // All five groups are evaluated before the first non-empty result is chosen in this order: text
  // formats, images, audio or video, fonts, archives.
  for (std::string_view type :
       {first_match(header, text_formats), first_match(header, images), audio_or_video(header),
        first_match(header, fonts), first_match(header, archives)})
    if (!type.empty())
      return type;
  // Input with no binary byte is plain text, and that includes empty input.
  if (std::none_of(header.begin(), header.end(), is_binary_data_byte))
    return "text/plain";
  return "application/octet-stream";
}

}  // namespace shell
