// Scripts of the host's language run by its interpreter.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "bindings_p.h"
#include "kdhost/script_host.h"

namespace kdpy {
namespace {

// Runs a script with `directory` as the current directory, holding the interpreter lock
// (the library's registry of contexts is one for the process); when confined, every path the
// script names must lie inside that folder. (status, error text).
py::tuple RunScript(const std::string& text, const std::string& name,
                    const std::string& directory, bool confine) {
  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0) throw py::value_error("the current directory cannot be opened");
  if (chdir(directory.c_str()) != 0) {
    close(home);
    throw py::value_error("cannot enter " + directory);
  }
  kdhost::ScriptOptions options;
  if (confine) options.root = directory;
  const kdhost::ScriptRun run = kdhost::RunScriptText(name, text, options);
  const int back = fchdir(home);
  close(home);
  if (back != 0) throw std::runtime_error("cannot return to the current directory");
  if (run.interrupted) {
    PyErr_SetInterruptEx(SIGINT);
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  return py::make_tuple(run.status, run.errors);
}

}  // namespace

void BindScripts(py::module_& m) {
  m.def("_run_script", &RunScript, py::arg("text"), py::arg("name"), py::arg("directory"),
        py::arg("confine"),
        "Runs a script in the folder, confined to it or not: (exit status, error text).");
}

}  // namespace kdpy
