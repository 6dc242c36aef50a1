// keldraw.Error and keldraw.ArgumentError, and the checks that raise them in the words of
// the host's messages (the reason table of kdhost/script_host.h).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bindings_p.h"

namespace kdpy {
namespace {

// Set by BindErrors and never released. They are globals because the exception translator is a
// lambda without captures and has to reach them.
PyObject* g_error = nullptr;
PyObject* g_argumentError = nullptr;

}  // namespace

// Never returns. The detail is appended directly to the reason's text, so it brings its own
// leading space, while the subject is given one here. The reason's table entry decides which of
// the two exceptions is thrown.
void Fail(const char* call, kdhost::Reason reason, const std::string& detail,
          const std::string& subject) {
  const kdhost::ReasonEntry& entry = kdhost::ReasonOf(reason);
  const std::string message =
      std::string(call) + ": " + (subject.empty() ? "" : subject + " ") + entry.text + detail;
  if (entry.argument) throw ArgumentError(message);
  throw Error(message);
}

void FailAbout(const char* call, const std::string& subject, kdhost::Reason reason) {
  Fail(call, reason, "", subject);
}

// Called once a read has failed, to find out why: if the file cannot be opened again, the system's
// error text is given, otherwise the content reason. Never returns.
void ReadFailed(const char* call, const std::string& path, kdhost::Reason content) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    Fail(call, kdhost::Reason::kCannotRead, " '" + path + "': " + std::strerror(errno));
  // Closed before FailAbout, which throws and would leave the file open.
  std::fclose(file);
  FailAbout(call, "'" + path + "'", content);
}

void CheckLineStyle(int32_t style, const char* call) {
  // Relies on the style constants being consecutive: 0 to 4 pass, -1 and 5 raise.
  if (style < KD_LINE_SOLID || style > KD_LINE_DASHDOTDOT) {
    Fail(call, kdhost::Reason::kUnknownLineStyle,
         " " + std::to_string(style) + " (KD_LINE_SOLID to KD_LINE_DASHDOTDOT, 0 to 4)");
  }
}

void RequireImage(const PKel& image, const char* call) {
  if (image.IsEmpty()) Fail(call, kdhost::Reason::kEmptyImage);
}

void RequirePen(const PKelDraw& dc, const char* call) {
  // The image is tested first, so an empty image is reported as such and not as a missing pen.
  RequireImage(dc, call);
  if (dc.GetPen() == nullptr) Fail(call, kdhost::Reason::kNoPen);
}

void RequireBrush(const PKelDraw& dc, const char* call) {
  RequireImage(dc, call);
  if (dc.GetBrush() == nullptr) Fail(call, kdhost::Reason::kNoBrush);
}

void BindErrors(py::module_& m) {
  g_error = PyErr_NewExceptionWithDoc(
      "keldraw.Error",
      "A keldraw call could not be carried out: nothing selected where the call needs it, "
      "a file or font that cannot be read or written, no memory.",
      PyExc_Exception, nullptr);
  // With both bases, a script can catch ArgumentError as keldraw.Error or as ValueError. Error has
  // to be created before this tuple.
  py::tuple bases = py::make_tuple(py::handle(g_error), py::handle(PyExc_ValueError));
  g_argumentError = PyErr_NewExceptionWithDoc(
      "keldraw.ArgumentError",
      "The arguments of a keldraw call are at fault: an unknown type or style number, a size "
      "out of range, an empty source.",
      bases.ptr(), nullptr);
  if (g_error == nullptr || g_argumentError == nullptr) throw py::error_already_set();
  // The module takes references of its own, so the globals stay valid even if a script deletes
  // these attributes.
  m.attr("Error") = py::handle(g_error);
  m.attr("ArgumentError") = py::handle(g_argumentError);
  // ArgumentError is tried before Error, so it keeps its own Python type even where the second
  // handler would match it too. Any other exception leaves the lambda, and pybind11 offers it to
  // the next translator.
  py::register_exception_translator([](std::exception_ptr raised) {
    try {
      if (raised) std::rethrow_exception(raised);
    } catch (const ArgumentError& error) {
      PyErr_SetString(g_argumentError, error.what());
    } catch (const Error& error) {
      PyErr_SetString(g_error, error.what());
    }
  });
}

}  // namespace kdpy
