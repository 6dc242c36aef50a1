// Shared pieces of the Python bindings: the Python-side state each bound object carries,
// conversions of points, rectangles and point lists, and the call wrapper that runs a
// library operation with a progress callback or without the interpreter lock.
#pragma once
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kdhost/script_host.h"
#include "keldraw.h"

class PGradient;

namespace py = pybind11;

namespace kdpy {

// What Python needs to know about a library object besides the object itself. `views`
// counts the numpy arrays that point into an image's pixels: while any exists the pixel
// store must not be replaced. `busy` is set while an operation runs on the object without
// the interpreter lock; every other call on it is refused meanwhile.
struct PyState {
  int32_t views = 0;
  int32_t busy = 0;
  virtual ~PyState() = default;
};

// The objects Python makes. A context also keeps a reference to each Python object selected
// into it, so that the object lives while it is selected.
class PyKel : public PKel, public PyState {};
// A Python object held by a context, with the library object it stands for.
struct Slot {
  py::object object = py::none();
  const void* pointer = nullptr;
  void Hold(const py::object& o, const void* p) {
    object = o;
    pointer = p;
  }
  // The reference goes when the caller's copy goes (after the library let go of it).
  py::object Release() {
    py::object released = std::move(object);
    object = py::none();
    pointer = nullptr;
    return released;
  }
  // The held object when the library still has it selected, else None.
  py::object Get(const void* selected) const {
    return selected != nullptr && selected == pointer ? object : py::none();
  }
};

class PyKelDraw : public PKelDraw, public PyState {
 public:
  ~PyKelDraw() override;
  Slot texture, shield, pen, brush, mask;
};
// PyKelDraw replaces neither the span primitive nor the stamp: registered, its fills and lines
// are served like a plain context's.
inline const int32_t kPyKelDrawKeepsOwnPrimitives = kd::KeepsOwnPrimitives<PyKelDraw>();
// Pens and brushes remember the colours Python gave them (colour values, alpha as KdRGBA
// keeps it), to convert them for each context that selects them.
class PyPen : public PPen, public PyState {
 public:
  std::optional<int64_t> rgbColour;
};
class PyBrush : public PBrush, public PyState {
 public:
  std::optional<int64_t> rgbFore, rgbBack;
};
class PyTexture : public PTexture, public PyState {};
class PyShield : public PShield, public PyState {};

// ---- errors (errors.cpp) ------------------------------------------------------------------
// Thrown in C++, raised in Python as keldraw.Error and keldraw.ArgumentError (which is also a
// ValueError).
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct ArgumentError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
// Throws "call: reason" and the detail: ArgumentError when the reason lies in the caller's
// arguments, else Error. FailAbout puts a subject before the reason ("'a.ttf' is no font
// FreeType can read").
[[noreturn]] void Fail(const char* call, kdhost::Reason reason, const std::string& detail = {},
                       const std::string& subject = {});
[[noreturn]] void FailAbout(const char* call, const std::string& subject, kdhost::Reason reason);
// A file the library could not read: the system's reason when it cannot be opened, else the
// content reason ("'a.bmp' is no BMP file the reader accepts").
[[noreturn]] void ReadFailed(const char* call, const std::string& path, kdhost::Reason content);
// ArgumentError unless the style is one of KD_LINE_...
void CheckLineStyle(int32_t style, const char* call);
// Fail unless the image holds pixels, and for a context unless a pen (a brush) is selected.
void RequireImage(const PKel& image, const char* call);
void RequirePen(const PKelDraw& dc, const char* call);
void RequireBrush(const PKelDraw& dc, const char* call);
// ArgumentError unless the opacity is 0..255, or when the gradient has no stops (paint.cpp).
void CheckOpacity(int32_t opacity, const char* call);
void RequireStops(const PGradient& gradient, const char* call);

// ---- colours (colours.cpp) ----------------------------------------------------------------
// A colour argument: an int as the C++ call takes it (a pixel value or a colour), or a colour
// value (red in bits 0-7, an alpha as KdRGBA stores it) given as "#rrggbb", "#rgb",
// "#rrggbbaa", (r, g, b) or (r, g, b, a).
struct Colour {
  int64_t value = 0;
  bool rgb = false;
};
// "#rrggbb", "#rgb" or "#rrggbbaa" as a colour value; ArgumentError for anything else.
int64_t ParseHexColour(const std::string& text);
// The colour as the image's pixel value: the nearest entry on palette and grey types, each
// channel rounded to its width on 16-bit types, premultiplied by its alpha on type 10 (the
// alpha dropped on the others).
uint64_t PixelValueOf(const PKel& image, int64_t colour);
// What a pen or brush selected into the context takes for the colour: its pixel value, but
// the colour itself on 24- and 32-bit contexts, where the objects reorder it; its alpha kept.
int64_t ObjectColourOf(const PKel& context, int64_t colour);
// An object's colour argument, for the context that selected the object last (an RGB colour
// passes unchanged without one: selection converts it).
int64_t ObjectColour(const PGDIObject& object, const Colour& colour);
// A pixel-value argument of the image.
uint64_t PixelArg(const PKel& image, const Colour& colour);
// Before a selection: an object given RGB colours takes them as the context's values.
void PrepareColours(const PKelDraw& dc, PBrush& brush);
void PrepareColours(const PKelDraw& dc, PPen& pen);

// The Python state of a bound object; every object Python can reach has one.
PyState& StateOf(CObject& object);
// Raises RuntimeError when an operation runs on the object in another thread.
void CheckIdle(CObject& object);
// Raises BufferError when arrays view the image (its pixel store may not be replaced), and
// RuntimeError while it is busy.
void CheckReplaceable(PKel& image);
// Before an image's pixel store is replaced: whatever is selected into it (when it is a
// context) is unselected, and it stops being the mask of any context. The library's objects
// are sized for the image they were selected with.
void DropSelections(PKel& image);

// Marks objects busy for the length of a call without the interpreter lock. Null entries
// are skipped; an object already busy raises RuntimeError before anything is marked.
class BusyScope {
 public:
  explicit BusyScope(std::initializer_list<CObject*> objects);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  PyState* m_apState[10] = {};
  int m_nCount = 0;
};

// The objects a drawing call on the context touches: the context, its selections, the
// context the pen draws into, and up to two more (a source image, a pen lent for a stroke).
BusyScope DrawingScope(PKelDraw& dc, CObject* extra = nullptr, CObject* more = nullptr);

// Runs op(progress) where progress is the callback to hand to the library. With a Python
// callable the interpreter lock is kept and the callable is called with (lo, hi, current);
// a true result, an exception or Ctrl-C stops the operation, and the exception (or
// KeyboardInterrupt) is raised after it. Without one the lock is released; an operation of
// at least kInterruptiblePixels pixels (`pixels`, an estimate of its work) is stopped by
// Ctrl-C, which then raises KeyboardInterrupt. A smaller one runs with no callback at all,
// as C++ would call it: catching the signal would cost more than the operation, and Python
// raises KeyboardInterrupt as soon as it returns.
constexpr int64_t kInterruptiblePixels = int64_t{1} << 16;
// TypeError unless the progress is None or callable.
void CheckProgress(const py::object& progress);
template <class Op>
auto WithProgress(const py::object& callback, int64_t pixels, BusyScope busy, Op&& op);

// Pixels of a rectangle (0 when empty) and of an image.
int64_t AreaOf(const RECT& rect);
int64_t AreaOf(const PKel& image);

// Runs op() without the interpreter lock (operations that take no progress callback).
template <class Op>
auto Unlocked(BusyScope busy, Op&& op) {
  (void)busy;
  py::gil_scoped_release release;
  return op();
}

// Runs op() without the interpreter lock, or with it held where `keepLock` (a call that reads
// Python-owned state meanwhile, such as a gradient's stops).
template <class Op>
auto UnlockedUnless(bool keepLock, Op&& op) {
  if (keepLock) return op();
  py::gil_scoped_release release;
  return op();
}

// Sets the busy mark of an object BusyScope does not track (a path, a font) for the length of
// a call; the caller has checked that it was clear.
class MarkScope {
 public:
  explicit MarkScope(int32_t& mark) : m_mark(mark) { m_mark = 1; }
  ~MarkScope() { m_mark = 0; }
  MarkScope(const MarkScope&) = delete;
  MarkScope& operator=(const MarkScope&) = delete;

 private:
  int32_t& m_mark;
};

// The machinery of WithProgress (calls.cpp).
class ProgressCall {
 public:
  ProgressCall(const py::object& callback, int64_t pixels);
  ~ProgressCall();
  ProgressCall(const ProgressCall&) = delete;
  ProgressCall& operator=(const ProgressCall&) = delete;
  KdProgressProc proc() const;
  bool unlocked() const { return m_bUnlocked; }
  // Raises what stopped the operation, if anything did.
  void Finish();

 private:
  bool m_bUnlocked;
  bool m_bCatching;  // unlocked, with the signal handler in place
  bool m_bFinished = false;
  const py::object* m_poPrevious;
};

template <class Op>
auto WithProgress(const py::object& callback, int64_t pixels, BusyScope busy, Op&& op) {
  (void)busy;
  ProgressCall call(callback, pixels);
  using Result = decltype(op(KdProgressProc{}));
  if constexpr (std::is_void_v<Result>) {
    if (call.unlocked()) {
      py::gil_scoped_release release;
      op(call.proc());
    } else {
      op(call.proc());
    }
    call.Finish();
  } else {
    Result result;
    if (call.unlocked()) {
      py::gil_scoped_release release;
      result = op(call.proc());
    } else {
      result = op(call.proc());
    }
    call.Finish();
    return result;
  }
}

// Point lists: a sequence of (x, y) pairs or an (n, 2) integer array.
std::vector<POINT> PointsFrom(const py::handle& points);

// Bytes a row part of `count` pixels needs at `bits` per pixel; ValueError beyond 2^31.
size_t LineBytes(int64_t count, int32_t bits);
// Pixels of x0..x1 (inclusive), 0 when x1 < x0.
int64_t SpanPixels(LONG x0, LONG x1);
// A writable C-contiguous uint8 buffer of at least `bytes` bytes from an array or bytearray;
// ValueError for a shorter one, TypeError for a read-only one.
BYTE* WritableBytes(const py::buffer& buffer, size_t bytes);
const BYTE* ReadableBytes(const py::buffer& buffer, size_t bytes);

bool ToBool(int32_t result);

void BindErrors(py::module_& m);
void BindImage(py::module_& m);
void BindContext(py::module_& m);
void BindObjects(py::module_& m);
void BindSupport(py::module_& m);
void BindScripts(py::module_& m);
void BindFiles(py::module_& m);
void BindText(py::module_& m);
void BindPaint(py::module_& m);
void BindPaths(py::module_& m);

}  // namespace kdpy

// Points and rectangles travel as tuples (any sequence of 2 or 4 integers is accepted).
namespace pybind11::detail {
template <>
struct type_caster<POINT> {
  PYBIND11_TYPE_CASTER(POINT, const_name("tuple[int, int]"));
  bool load(handle src, bool convert);
  static handle cast(const POINT& p, return_value_policy, handle) {
    return py::make_tuple(p.x, p.y).release();
  }
};
template <>
struct type_caster<CPoint> : type_caster<POINT> {
  PYBIND11_TYPE_CASTER(CPoint, const_name("tuple[int, int]"));
  bool load(handle src, bool convert) {
    type_caster<POINT> inner;
    if (!inner.load(src, convert)) return false;
    value = CPoint(static_cast<POINT&>(inner));
    return true;
  }
  static handle cast(const CPoint& p, return_value_policy policy, handle parent) {
    return type_caster<POINT>::cast(p, policy, parent);
  }
};
template <>
struct type_caster<kdpy::Colour> {
  PYBIND11_TYPE_CASTER(kdpy::Colour, const_name("Union[int, str, tuple[int, int, int]]"));
  bool load(handle src, bool convert);
  static handle cast(const kdpy::Colour& c, return_value_policy, handle) {
    return PyLong_FromLongLong(c.value);
  }
};
template <>
struct type_caster<RECT> {
  PYBIND11_TYPE_CASTER(RECT, const_name("tuple[int, int, int, int]"));
  bool load(handle src, bool convert);
  static handle cast(const RECT& r, return_value_policy, handle) {
    return py::make_tuple(r.left, r.top, r.right, r.bottom).release();
  }
};
}  // namespace pybind11::detail
