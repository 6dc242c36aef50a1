// Image files through the host's codecs, and scripts of the host's language run by its
// interpreter.
#include "bindings_p.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <sstream>

#include "keldraw/image_files.h"
#include "keldraw/interpreter.h"
#include "keldraw/progress.h"
#include "keldraw/script_error.h"

namespace kdpy {
namespace {

kdhost::Limits FileLimits() {
  kdhost::Limits limits;
  limits.maxSide = KD_MAX_IMAGE_SIDE;
  limits.maxPixels = KD_MAX_IMAGE_BYTES;
  return limits;
}

// Decodes BMP or PNG bytes into a new image; ValueError naming the cause.
py::object Decode(const std::vector<BYTE>& data) {
  auto image = std::make_unique<PyKel>();
  kdhost::ImageFileKind kind;
  std::string error;
  bool ok;
  {
    py::gil_scoped_release release;
    ok = kdhost::DecodeImage(data, FileLimits(), image.get(), &kind, &error);
  }
  if (!ok) throw py::value_error(error);
  return py::cast(static_cast<PKel*>(image.release()), py::return_value_policy::take_ownership);
}

py::bytes Encode(const PKel& image, const std::string& format) {
  if (image.IsEmpty()) throw py::value_error("the image is empty");
  kdhost::ImageFileKind kind;
  if (format == "BMP") {
    kind = kdhost::ImageFileKind::kBmp;
  } else if (format == "PNG") {
    kind = kdhost::ImageFileKind::kPng;
  } else {
    throw py::value_error("unknown image format " + format + " (BMP or PNG)");
  }
  std::vector<BYTE> data;
  std::string error;
  if (!kdhost::EncodeImage(image, kind, &data, &error)) throw py::value_error(error);
  return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
}

// Runs a script with `directory` as the current directory, holding the interpreter lock
// (the library's registry of contexts is one for the process). (status, error text).
py::tuple RunScript(const std::string& text, const std::string& name,
                    const std::string& directory) {
  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0) throw py::value_error("the current directory cannot be opened");
  if (chdir(directory.c_str()) != 0) {
    close(home);
    throw py::value_error("cannot enter " + directory);
  }
  std::ostringstream err;
  int status;
  bool interrupted;
  {
    kdhost::InterruptGuard guard;
    kdhost::ClearInterrupt();
    kdhost::Interpreter interpreter{kdhost::HostOptions{}};
    status = interpreter.Run(name, text, err);
    interrupted = kdhost::InterruptRequested();
    kdhost::ClearInterrupt();
  }
  const int back = fchdir(home);
  close(home);
  if (back != 0) throw std::runtime_error("cannot return to the current directory");
  if (interrupted || status == kdhost::kExitInterrupted) {
    PyErr_SetInterruptEx(SIGINT);
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  return py::make_tuple(status, err.str());
}

}  // namespace

void BindScripts(py::module_& m) {
  m.def("_decode", [](const py::bytes& data) {
    const std::string bytes = data;
    return Decode(std::vector<BYTE>(bytes.begin(), bytes.end()));
  });
  m.def("_encode", &Encode, py::arg("image"), py::arg("format"));
  m.def("_have_png", &kdhost::HavePng);
  m.def("_run_script", &RunScript, py::arg("text"), py::arg("name"), py::arg("directory"));
}

}  // namespace kdpy
