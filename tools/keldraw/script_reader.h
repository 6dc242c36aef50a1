// Reading a drawing script into command lines: one command a line, words separated by
// blanks, "double quotes" around a word that holds blanks, and comments. A comment starts
// with a '#' that begins the line or stands alone as a word ("fillrect 0 0 8 8 # corner");
// any other word beginning with '#' is an argument, a colour such as #rrggbb, so that a
// mistyped colour is reported rather than taken for a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kdhost {

struct ScriptLine {
  int32_t number;                  // 1 for the first line of the text
  std::vector<std::string> words;  // the command name, then its arguments; never empty
};

struct ReadError {
  int32_t line = 0;
  std::string message;
};

// True when the word is '#' followed by exactly six hex digits.
bool IsColourWord(const std::string& word);

// Splits the text into its non-empty command lines. Control characters other than tab (and
// a carriage return ending a line) and unterminated quotes are errors: false, with the line
// and message in *error.
bool ReadScript(const std::string& text, std::vector<ScriptLine>* lines, ReadError* error);

}  // namespace kdhost
