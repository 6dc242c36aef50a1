// The script interpreter as a library for programs other than the keldraw command line (the
// Python module): running a script held in memory. This is the interpreter library's one
// public header; the rest of tools/keldraw is its own.
#pragma once

#include <string>

namespace kdhost {

// What a run of a script came to.
struct ScriptRun {
  int status = 0;            // keldraw's exit status: 0 when every command was carried out
  std::string errors;        // the "NAME:LINE: message" lines keldraw would print
  bool interrupted = false;  // a signal (Ctrl-C, SIGTERM, SIGHUP) stopped the run
};

// Runs the script `text`, named `name` in its messages, in the current directory with the
// host's default limits, as `keldraw render` would. The signals are caught while it runs
// and their old handlers are put back at the end.
ScriptRun RunScriptText(const std::string& name, const std::string& text);

}  // namespace kdhost
