// Reading a drawing script into command lines: one command a line, words separated by
// blanks, "double quotes" around a word that holds blanks, and comments. A comment starts
// with a '#' that begins the line or stands alone as a word ("fillrect 0 0 8 8 # corner");
// any other word beginning with '#' is an argument, a colour such as #rrggbb, so that a
// mistyped colour is reported rather than taken for a comment.
//
// A script is read a line at a time as it runs, so its memory is one line and the error of
// a line is reported when the run reaches it, whatever follows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kdhost {

// The longest line a script may have, in bytes.
constexpr size_t kMaxScriptLineBytes = size_t{1} << 20;

struct ScriptLine {
  int32_t number = 0;              // 1 for the first line of the text
  std::vector<std::string> words;  // the command name, then its arguments; never empty
};

struct ReadError {
  int32_t line = 0;
  std::string message;
  bool interrupted = false;  // a signal stopped the read
};

// True when the word is '#' followed by exactly six or eight hex digits.
bool IsColourWord(const std::string& word);

// The command lines of a script text or of an open file, one at a time.
class ScriptSource {
 public:
  explicit ScriptSource(std::string text);
  // Reads the descriptor (left open) up to maxBytes in all; when a read is cut short by a
  // signal, stop() tells whether to give up.
  ScriptSource(int fd, int64_t maxBytes, bool (*stop)());

  // The next non-empty command line: true. false at the end (error->message empty) or with
  // the line and message of a fault: control characters other than tab (and a carriage
  // return ending a line), unterminated quotes, an overlong line, a failed read.
  bool Next(ScriptLine* line, ReadError* error);

 protected:
  bool xFill(ReadError* error);  // more bytes into the buffer; false at the end or a fault
  bool xReadLine(std::string* line, ReadError* error);

  std::string m_sBuffer;
  size_t m_nPos = 0;
  int m_nFd = -1;
  int64_t m_llMaxBytes = 0;
  int64_t m_llRead = 0;
  bool (*m_fnStop)() = nullptr;
  bool m_bEnd = false;
  int32_t m_nLine = 0;
};

// Splits a whole text into its non-empty command lines; false with the line and message
// of the first fault.
bool ReadScript(const std::string& text, std::vector<ScriptLine>* lines, ReadError* error);

}  // namespace kdhost
