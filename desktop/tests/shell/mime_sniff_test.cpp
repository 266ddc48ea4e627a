// What the first bytes of a file say about its type.
#include "platform/shell/mime_sniff.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// One row per case: name becomes the test's name, bytes is the input and type is the expected
// answer. bytes is a std::string so that the "s" literals below keep their embedded NUL bytes; a
// string built from a plain char pointer would stop at the first NUL.
struct SniffCase {
  const char* name;
  std::string bytes;
  const char* type;
};

// The HTML rows pin these rules. A known tag or "<!--" counts in any letter case, after leading
// space, tab, CR, LF or form feed. A tag name must be followed by a space or '>', so "<html",
// "<html\n>" and "<bold>" stay plain text. XML matches only in lower case but may follow
// whitespace, while PDF must start at the first byte. A byte-order mark gives text/plain even when
// HTML follows it. The last two rows show that only a leading part is examined: a NUL at index
// 1445, or a tag starting at index 1440, goes unseen.
const SniffCase sniff_cases[] = {
    {"Doctype", "<!DOCTYPE html><html></html>", "text/html"},
    {"DoctypeLowerCase", "<!doctype html>", "text/html"},
    {"DoctypeMixedCase", "<!DocType HtMl>", "text/html"},
    {"HtmlTag", "<html lang=\"fr\">", "text/html"},
    {"LeadingWhitespace", " \t\r\n\x0C<HEAD>", "text/html"},
    {"ScriptTag", "<script>x</script>", "text/html"},
    {"IframeTag", "<IFRAME src=x>", "text/html"},
    {"HeadingTag", "<h1>Titre</h1>", "text/html"},
    {"DivTag", "<div>", "text/html"},
    {"FontTag", "<font >", "text/html"},
    {"TableTag", "<table>", "text/html"},
    {"AnchorTag", "<a href=x>", "text/html"},
    {"StyleTag", "<style>", "text/html"},
    {"TitleTag", "<title>", "text/html"},
    {"BoldTag", "<b>", "text/html"},
    {"BodyTag", "<BODY>", "text/html"},
    {"BreakTag", "<br>", "text/html"},
    {"ParagraphTag", "<p>x</p>", "text/html"},
    {"Comment", "<!-- note -->", "text/html"},
    {"CommentClosedAtOnce", "<!-->", "text/html"},
    {"TagNeedsItsEnd", "<html", "text/plain"},
    {"TagEndedByNewline", "<html\n>", "text/plain"},
    {"LongerTagName", "<bold>", "text/plain"},
    {"LongerComment", "<!---x", "text/plain"},
    {"VerticalTabIsNoWhitespace", "\v<html>", "application/octet-stream"},
    {"Xml", "<?xml version=\"1.0\"?>", "text/xml"},
    {"XmlAfterWhitespace", "\n <?xml", "text/xml"},
    {"XmlIsCaseSensitive", "<?XML", "text/plain"},
    {"Pdf", "%PDF-1.7\n", "application/pdf"},
    {"PdfNotAfterWhitespace", " %PDF-1.7", "text/plain"},
    {"PostScript", "%!PS-Adobe-3.0", "application/postscript"},
    {"Utf16BigEndianMark", "\xFE\xFF\0<\0h"s, "text/plain"},
    {"Utf16LittleEndianMark", "\xFF\xFE<\0h\0"s, "text/plain"},
    {"Utf8Mark", "\xEF\xBB\xBF<html>", "text/plain"},
    {"MarkNeedsFourBytes", "\xFE\xFF\x01"s, "application/octet-stream"},
    {"Png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
    {"Jpeg", "\xFF\xD8\xFF\xE0"s, "image/jpeg"},
    {"Gif87", "GIF87a", "image/gif"},
    {"Gif89", "GIF89a", "image/gif"},
    {"Bmp", "BM\x36\0\0\0"s, "image/bmp"},
    {"Icon", "\0\0\x01\0\x01\0"s, "image/x-icon"},
    {"Cursor", "\0\0\x02\0\x01\0"s, "image/x-icon"},
    {"Webp", "RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
    {"RiffOfNoKnownKind", "RIFF\x10\0\0\0WEBM\x01\x02"s, "application/octet-stream"},
    {"Wave", "RIFF\x10\0\0\0WAVEfmt "s, "audio/wave"},
    {"Avi", "RIFF\x10\0\0\0AVI LIST"s, "video/avi"},
    {"Aiff",
     "FORM\0\0\0\x10"
     "AIFFCOMM"s,
     "audio/aiff"},
    {"Basic", ".snd\0\0\0\x18"s, "audio/basic"},
    {"Id3", "ID3\x03\0"s, "audio/mpeg"},
    {"Ogg", "OggS\0\x02"s, "application/ogg"},
    {"Midi", "MThd\0\0\0\x06\0\x01"s, "audio/midi"},
    {"Mp4",
     "\0\0\0\x18"
     "ftypmp42\0\0\0\0mp41isom"s,
     "video/mp4"},
    {"Mp4BrandInTheList",
     "\0\0\0\x18"
     "ftypisom\0\0\0\0mp41avc1"s,
     "video/mp4"},
    {"FtypWithoutMp4Brand",
     "\0\0\0\x18"
     "ftypqt  \0\0\0\0qt  qt  "s,
     "application/octet-stream"},
    {"Webm", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm\x42\x87"s, "video/webm"},
    {"MatroskaNotWebm", "\x1A\x45\xDF\xA3\x9F\x42\x82\x88matroska"s, "application/octet-stream"},
    // Two MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz, 417 bytes apart.
    {"Mp3WithoutId3", "\xFF\xFB\x90\x00"s + std::string(413, '\0') + "\xFF\xFB\x90\x00"s,
     "audio/mpeg"},
    {"Mp3SecondFrameMissing", "\xFF\xFB\x90\x00"s + std::string(413, '\0') + "\x01\x02\x03\x04"s,
     "application/octet-stream"},
    {"EmbeddedOpenType", std::string(34, '\x01') + "LP\x02", "application/vnd.ms-fontobject"},
    {"TrueType", "\0\x01\0\0\0\x0F"s, "font/ttf"},
    {"OpenType", "OTTO\0\x0B"s, "font/otf"},
    {"FontCollection", "ttcf\0\x01"s, "font/collection"},
    {"Woff", "wOFF\0\x01"s, "font/woff"},
    {"Woff2", "wOF2\0\x01"s, "font/woff2"},
    {"Gzip", "\x1F\x8B\x08\0"s, "application/x-gzip"},
    {"Zip", "PK\x03\x04\x14\0"s, "application/zip"},
    {"Rar", "Rar \x1A\x07\0\xCF"s, "application/x-rar-compressed"},
    {"StyleSheet", "body { color: #d4af37; }\n", "text/plain"},
    {"Script", "const x = \"<html>\";\n", "text/plain"},
    {"Utf8Text", "Loyer re\xC3\xA7u \xE2\x80\x94 merci\r\n", "text/plain"},
    {"EscapeAndFormFeedAreText", "\x1B[0m\x0C", "text/plain"},
    {"Empty", "", "text/plain"},
    {"Nul", "abc\0def"s, "application/octet-stream"},
    {"ControlByte", "abc\x01", "application/octet-stream"},
    {"VerticalTab", "abc\v", "application/octet-stream"},
    {"UnitSeparator", "abc\x1F", "application/octet-stream"},
    {"BinaryBeyondTheHeaderIsNotSeen", std::string(1445, 'a') + "\0"s, "text/plain"},
    {"TagBeyondTheHeaderIsNotSeen", std::string(1440, ' ') + "<html>", "text/plain"},
};

// The fixture is empty; each instance reads its case through GetParam.
class SniffUnknownType : public testing::TestWithParam<SniffCase> {};

// The rows from "StyleSheet" on settle text against binary. A NUL, 0x01, vertical tab or 0x1F
// anywhere in the examined part gives octet-stream, while ESC and form feed stay text and empty
// input is text/plain. Container rows such as RIFF and ftyp also fall back to octet-stream when
// the inner kind or brand is unknown.
TEST_P(SniffUnknownType, NamesTheTypeTheBytesShow) {
  EXPECT_EQ(shell::sniff_unknown_type(GetParam().bytes), GetParam().type);
}

// The name generator turns each case's name into the test name, so names must stay unique and made
// only of letters, digits or underscores for gtest to accept them.
INSTANTIATE_TEST_SUITE_P(Bytes, SniffUnknownType, testing::ValuesIn(sniff_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
