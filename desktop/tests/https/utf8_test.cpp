// Reply bytes read as UTF-8: one U+FFFD for each maximal invalid subsequence.
#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

#define FFFD "\xEF\xBF\xBD"

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::string text;
};

const Utf8Case utf8_cases[] = {
    {"ValidMultiByteUnchanged", "\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9 ok",
     "\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9 ok"},
    {"ReplacementCharacterItselfUnchanged", FFFD, FFFD},
    {"NulKept", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"TruncatedSequenceIsOneReplacement",
     "a\xE2\x82"
     "b",
     "a" FFFD "b"},
    {"TruncatedAtTheEnd", "x\xF0\x9F\x98", "x" FFFD},
    {"LoneLeadAtTheEnd", "\xC3", FFFD},
    {"StrayContinuationBytesEach", "\x80\xBF", FFFD FFFD},
    {"OverlongTwoBytes", "\xC0\x80", FFFD FFFD},
    {"OverlongThreeBytes", "\xE0\x80\xAF", FFFD FFFD FFFD},
    {"Surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
    {"AboveU10FFFF", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
    {"FiveByteForm", "\xF8\x88\x80\x80\x80", FFFD FFFD FFFD FFFD FFFD},
    {"InvalidInsideJson", "{\"nom\":\"Caf\xE9\"}", "{\"nom\":\"Caf" FFFD "\"}"},
};

class Utf8Table : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Table, DecodesAsTheTableSays) {
  EXPECT_EQ(text::decode_utf8_lossy(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Utf8, Utf8Table, testing::ValuesIn(utf8_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
