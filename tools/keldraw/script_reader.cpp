#include "keldraw/script_reader.h"

#include <cstdio>

namespace kdhost {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string ControlMessage(unsigned char c) {
  char text[64];
  std::snprintf(text, sizeof text, "unexpected control character 0x%02x", c);
  return text;
}

// Splits one line (without its newline) into words; false with a message on bad input.
bool SplitLine(const std::string& line, std::vector<std::string>* words, std::string* message) {
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      *message = ControlMessage(c);
      return false;
    }
    std::string word;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        *message = "unterminated quoted word";
        return false;
      }
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
      if (i < n && !IsBlank(line[i])) {
        *message = "a quoted word must be followed by a blank";
        return false;
      }
      for (const char q : word) {
        const unsigned char u = static_cast<unsigned char>(q);
        if (u < 0x20 || u == 0x7f) {
          *message = ControlMessage(u);
          return false;
        }
      }
      words->push_back(word);
      continue;
    }
    size_t end = i;
    while (end < n && !IsBlank(line[end])) {
      const unsigned char u = static_cast<unsigned char>(line[end]);
      if (u < 0x20 || u == 0x7f) {
        *message = ControlMessage(u);
        return false;
      }
      ++end;
    }
    word = line.substr(i, end - i);
    if (word[0] == '#' && (words->empty() || word.size() == 1)) {
      return true;  // a comment runs to the end of the line
    }
    words->push_back(word);
    i = end;
  }
  return true;
}

}  // namespace

bool IsColourWord(const std::string& word) {
  if (word.size() != 7 || word[0] != '#') return false;
  for (size_t i = 1; i < 7; ++i) {
    if (!IsHexDigit(word[i])) return false;
  }
  return true;
}

bool ReadScript(const std::string& text, std::vector<ScriptLine>* lines, ReadError* error) {
  lines->clear();
  int32_t number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++number;
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ScriptLine parsed{number, {}};
    std::string message;
    if (!SplitLine(line, &parsed.words, &message)) {
      error->line = number;
      error->message = message;
      return false;
    }
    if (!parsed.words.empty()) lines->push_back(std::move(parsed));
    if (end == text.size()) break;
    start = end + 1;
  }
  return true;
}

}  // namespace kdhost
