/*
 * Runs a script held in memory through an Interpreter under an InterruptGuard and gathers its
 * messages, report and saved files into a ScriptRun.
 */
#include "script_host.h"

#include <sstream>

#include "interpreter.h"
#include "progress.h"
#include "script_error.h"

namespace kdhost {

ScriptRun RunScriptText(const std::string& name, const std::string& text,
                        const ScriptOptions& options) {
  std::ostringstream err, report;
  ScriptRun run;
  {
    InterruptGuard guard;
    ClearInterrupt();
    HostOptions host;
    host.root = options.root;
    host.report = &report;
    Interpreter interpreter{host};
    run.status = interpreter.Run(name, text, err);
    // Must be read before the flag is cleared below.
    run.interrupted = InterruptRequested() || run.status == kExitInterrupted;
    ClearInterrupt();
    if (run.status == kExitOk) run.saved = interpreter.savedFiles();
  }
  run.errors = err.str();
  run.report = report.str();
  return run;
}

}  // namespace kdhost
