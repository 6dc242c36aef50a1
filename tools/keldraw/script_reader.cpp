/*
 * Reads a script line by line, from memory or from a descriptor, and splits each line into words.
 * Next has xReadLine fetch a line, which calls xFill when the buffer holds no newline, and passes
 * it to SplitLine. A false result means either the end or a failure: error->message is empty at
 * the end and filled on a failure, so callers must look at it.
 */
#include "script_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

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
      // There are no escapes, so a quoted word cannot contain a quote; "" gives an empty word.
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
    // "#note" opens a comment as the first word only. Later in the line a lone "#" is needed, so
    // that a colour such as #ff0000 can be an argument.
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
  // "#" and six or eight hex digits.
  if ((word.size() != 7 && word.size() != 9) || word[0] != '#') return false;
  for (size_t i = 1; i < word.size(); ++i) {
    if (!IsHexDigit(word[i])) return false;
  }
  return true;
}

ScriptSource::ScriptSource(std::string text) : m_sBuffer(std::move(text)) {}

ScriptSource::ScriptSource(int fd, int64_t maxBytes, bool (*stop)())
    : m_nFd(fd), m_llMaxBytes(maxBytes), m_fnStop(stop) {}

bool ScriptSource::xFill(ReadError* error) {
  // A script held in memory is in the buffer whole, so there is nothing to add.
  if (m_nFd < 0) return false;
  // Keep the unread part only, so the buffer holds about one line.
  m_sBuffer.erase(0, m_nPos);
  m_nPos = 0;
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(m_nFd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      // A signal can cut a blocking read short; without this question the loop would go back to
      // waiting for input.
      if (m_fnStop != nullptr && m_fnStop()) {
        error->message = "interrupted";
        error->interrupted = true;
        return false;
      }
      continue;
    }
    if (got < 0) {
      error->message = std::string("cannot read the script: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) return false;
    m_llRead += got;
    if (m_llRead > m_llMaxBytes) {
      error->message = "the script is longer than the host's limit of " +
                       std::to_string(m_llMaxBytes) + " bytes";
      return false;
    }
    m_sBuffer.append(chunk, static_cast<size_t>(got));
    return true;
  }
}

bool ScriptSource::xReadLine(std::string* line, ReadError* error) {
  if (m_bEnd) return false;
  // Where the search for a newline goes on, so that a refill does not scan the same bytes again.
  size_t searched = m_nPos;
  for (;;) {
    const size_t end = m_sBuffer.find('\n', searched);
    if (end != std::string::npos) {
      if (end - m_nPos > kMaxScriptLineBytes) break;
      line->assign(m_sBuffer, m_nPos, end - m_nPos);
      m_nPos = end + 1;
      return true;
    }
    // Checked without a newline too, or a script with none would grow the buffer up to the whole
    // file limit.
    if (m_sBuffer.size() - m_nPos > kMaxScriptLineBytes) break;
    searched = m_sBuffer.size();
    const size_t consumed = m_nPos;  // a refill drops the bytes before m_nPos
    if (!xFill(error)) {
      if (!error->message.empty()) return false;
      // The last line, which has no newline (empty when the text ends with one).
      line->assign(m_sBuffer, m_nPos, std::string::npos);
      m_nPos = m_sBuffer.size();
      // The text "a\n" gives "a", then an empty line, then the end.
      m_bEnd = true;
      return true;
    }
    // With m_nPos 100 and 150 bytes buffered, the refill drops 100 bytes, and the search resumes
    // at 150 - 100 = 50.
    searched -= consumed;
  }
  error->message = "the line is longer than " + std::to_string(kMaxScriptLineBytes) + " bytes";
  return false;
}

bool ScriptSource::Next(ScriptLine* line, ReadError* error) {
  error->message.clear();
  error->interrupted = false;
  std::string text;
  for (;;) {
    // Counted before reading, so an error names the line that failed; blank and comment lines
    // count as well, which keeps the numbers those of an editor.
    ++m_nLine;
    error->line = m_nLine;
    if (!xReadLine(&text, error)) return false;
    // Lines may end in CR LF; the CR would otherwise be refused as a control character.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    line->number = m_nLine;
    line->words.clear();
    if (!SplitLine(text, &line->words, &error->message)) return false;
    if (!line->words.empty()) return true;
  }
}

// On an error the lines read before it stay in *lines.
bool ReadScript(const std::string& text, std::vector<ScriptLine>* lines, ReadError* error) {
  lines->clear();
  ScriptSource source(text);
  ScriptLine line;
  while (source.Next(&line, error)) lines->push_back(line);
  return error->message.empty();
}

}  // namespace kdhost
