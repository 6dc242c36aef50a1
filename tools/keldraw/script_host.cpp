#include "script_host.h"

#include <sstream>

#include "interpreter.h"
#include "progress.h"
#include "script_error.h"

namespace kdhost {

ScriptRun RunScriptText(const std::string& name, const std::string& text,
                        const ScriptOptions& options) {
  std::ostringstream err;
  ScriptRun run;
  {
    InterruptGuard guard;
    ClearInterrupt();
    HostOptions host;
    host.root = options.root;
    Interpreter interpreter{host};
    run.status = interpreter.Run(name, text, err);
    run.interrupted = InterruptRequested() || run.status == kExitInterrupted;
    ClearInterrupt();
  }
  run.errors = err.str();
  return run;
}

}  // namespace kdhost
