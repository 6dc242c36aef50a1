// The one exception of the host: a command that cannot be carried out. The interpreter
// catches it, prints "FILE:LINE: message" and ends the run with the error's exit status.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace kdhost {

// Exit statuses of the keldraw program.
constexpr int kExitOk = 0;
constexpr int kExitIo = 1;             // a file could not be written
constexpr int kExitScript = 2;         // a script or command-line error
constexpr int kExitInterrupted = 130;  // stopped by Ctrl-C

class ScriptError : public std::exception {
 public:
  explicit ScriptError(std::string message, int status = kExitScript)
      : m_sMessage(std::move(message)), m_nStatus(status) {}
  const char* what() const noexcept override { return m_sMessage.c_str(); }
  int status() const { return m_nStatus; }

 protected:
  std::string m_sMessage;
  int m_nStatus;
};

}  // namespace kdhost
