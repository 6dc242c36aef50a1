// Splitting scripts into command words, and reading numbers.
#include "keldraw/script_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keldraw/command_table.h"

namespace kdhost {
namespace {

// Checks script reading from raw text to typed values: ReadScript splits text into numbered lines
// of words, ParseInteger turns one word into a 64-bit integer, and ParseArgs converts a command's
// words by its argument spec. SplitCase pairs a text with the words expected from each line that
// holds a command; blank and comment-only lines have no entry.
struct SplitCase {
  std::string text;
  std::vector<std::vector<std::string>> lines;
};

TEST(HostScriptReader, SplitsWordsQuotesAndComments) {
  // The rows pin down when # is a comment: at the start of a line, or after the words with a blank
  // following it. Joined to text in a later word, as in #12345g, or inside quotes, it is part of
  // the word. An empty quoted pair still counts as a word.
  const SplitCase cases[] = {
      {"", {}},
      {"\n\n   \t\n", {}},
      {"clear #ff8000\n", {{"clear", "#ff8000"}}},
      {"  drawline\t1 2  3 4   \r\n", {{"drawline", "1", "2", "3", "4"}}},
      {"# a whole-line comment\nclear 0", {{"clear", "0"}}},
      {"#ff0000 at the start is a comment", {}},
      {"fillrect 0 0 8 8 # the corner", {{"fillrect", "0", "0", "8", "8"}}},
      {"clear #12345g", {{"clear", "#12345g"}}},
      {"opendibimage \"my file #1.bmp\" x", {{"opendibimage", "my file #1.bmp", "x"}}},
      {"a \"\"", {{"a", ""}}},
      {"caf\xc3\xa9 1", {{"caf\xc3\xa9", "1"}}},
  };
  for (const SplitCase& c : cases) {
    std::vector<ScriptLine> lines;
    ReadError error;
    ASSERT_TRUE(ReadScript(c.text, &lines, &error)) << c.text << ": " << error.message;
    // Must stop the test on a mismatch, since the loop below indexes both lists by one counter.
    ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].words, c.lines[i]) << c.text;
  }
}

TEST(HostScriptReader, KeepsLineNumbersOfCommands) {
  std::vector<ScriptLine> lines;
  ReadError error;
  ASSERT_TRUE(ReadScript("\n# c\na\n\nb\n", &lines, &error));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].number, 3);
  EXPECT_EQ(lines[1].number, 5);
}

TEST(HostScriptReader, RejectsControlBytesAndOpenQuotes) {
  // The first text gives its length, 6, because a plain literal would end at the zero byte and
  // lose the error. The 0x7f row shows that quotes do not admit control characters.
  const struct {
    std::string text;
    int32_t line;
    const char* message;
  } cases[] = {
      {std::string("a\n b\0c", 6), 2, "unexpected control character 0x00"},
      {"a\x1b[31m", 1, "unexpected control character 0x1b"},
      {"x\ny \"open", 2, "unterminated quoted word"},
      {"y \"a\"b", 1, "a quoted word must be followed by a blank"},
      {"y \"a\x7f\"", 1, "unexpected control character 0x7f"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptLine> lines;
    ReadError error;
    EXPECT_FALSE(ReadScript(c.text, &lines, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
  }
}

TEST(HostScriptReader, ParsesDecimalIntegersWithin64Bits) {
  // Both ends of the int64_t range parse, and one past the maximum fails instead of wrapping.
  // Blanks are not trimmed, so " 1" fails too.
  const struct {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"-17", true, -17},
      {"+5", true, 5},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"0x10", false, 0},
      {"1e3", false, 0},
      {" 1", false, 0},
  };
  for (const auto& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(ParseInteger(c.text, &value), c.ok) << c.text;
    // After a failure the value is not checked; the 0 in those rows is only a filler.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(HostScriptReader, ColourWordsKeepRedInTheLowByte) {
  const ParsedCommand command{nullptr, {ReadArgSpec("c:colour")}};
  static const Command row{"paint", "c:colour", nullptr, ""};
  // Holds a pointer to row, which must outlive it, and reuses the arguments read from the same
  // spec text.
  const ParsedCommand bound{&row, command.args};
  const Args rgb = ParseArgs(bound, {"paint", "#102030"}, Limits());
  EXPECT_TRUE(rgb.value(0).rgb);
  // Red 0x10 lands in bits 0 to 7, green 0x20 in 8 to 15 and blue 0x30 in 16 to 23, giving
  // 0x302010.
  EXPECT_EQ(rgb.i64(0), 0x302010);
  // This is 2^48 - 1: a plain number passes through unswapped, with rgb false, and keeps bits
  // beyond the low 32.
  const Args raw = ParseArgs(bound, {"paint", "281474976710655"}, Limits());
  EXPECT_FALSE(raw.value(0).rgb);
  EXPECT_EQ(raw.i64(0), (int64_t{1} << 48) - 1);
}

}  // namespace
}  // namespace kdhost
