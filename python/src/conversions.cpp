// Conversions between Python values and the library's points, rectangles, point lists and
// row buffers.
#include <limits>

#include "bindings_p.h"

namespace {

// An integer of 32 bits from any Python integer (numpy's included); false for other
// types, ValueError for a number out of range.
bool LoadLong(PyObject* item, LONG* out) {
  // True for any type with __index__, so numpy integers pass and True loads as 1. Floats are
  // refused, so 2.0 is not taken for 2.
  if (PyFloat_Check(item) || !PyIndex_Check(item)) return false;
  py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(item));
  // __index__ may run Python code that raises. The error is cleared because false already tells
  // the caller, and a pending error would upset later Python calls.
  if (!index) {
    PyErr_Clear();
    return false;
  }
  int overflow = 0;
  // Beyond 64 bits this returns -1 and sets overflow without raising. The flag must be tested too,
  // since -1 on its own would pass the range check.
  const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow != 0 || v < std::numeric_limits<LONG>::min() || v > std::numeric_limits<LONG>::max())
    throw py::value_error("coordinate out of the 32-bit range");
  *out = static_cast<LONG>(v);
  return true;
}

// n integers from a sequence of exactly n items (strings and bytes are not sequences here).
bool LoadInts(py::handle src, LONG* out, Py_ssize_t n) {
  // Strings and bytes pass PySequence_Check, so without the extra tests b"ab" would load as the
  // pair (97, 98).
  if (!PySequence_Check(src.ptr()) || PyUnicode_Check(src.ptr()) || PyBytes_Check(src.ptr()))
    return false;
  // A failed size call returns -1, which differs from n too. Clearing the error covers that case
  // and does nothing after a plain mismatch.
  if (PySequence_Size(src.ptr()) != n) {
    PyErr_Clear();
    return false;
  }
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object item = py::reinterpret_steal<py::object>(PySequence_GetItem(src.ptr(), i));
    if (!item) {
      PyErr_Clear();
      return false;
    }
    // On failure, out may already hold the first items, so callers use it only after true. A
    // number out of range leaves by LoadLong's exception instead of false.
    if (!LoadLong(item.ptr(), &out[i])) return false;
  }
  return true;
}

}  // namespace

namespace pybind11::detail {
// The unnamed flag is pybind11's permission to convert. It is ignored, so the same values load
// with or without it.
bool type_caster<POINT>::load(handle src, bool) {
  LONG v[2];
  if (!LoadInts(src, v, 2)) return false;
  value = POINT{v[0], v[1]};
  return true;
}
bool type_caster<RECT>::load(handle src, bool) {
  LONG v[4];
  if (!LoadInts(src, v, 4)) return false;
  // The four numbers go in by position, and nothing here checks or swaps their order.
  value = RECT{v[0], v[1], v[2], v[3]};
  return true;
}
}  // namespace pybind11::detail

namespace kdpy {

// Arrays are checked and converted as a whole; other sequences go item by item through the POINT
// caster. An empty list, or an array of shape (0, 2), gives an empty vector.
std::vector<POINT> PointsFrom(const py::handle& points) {
  std::vector<POINT> out;
  if (py::isinstance<py::array>(points)) {
    auto a = py::reinterpret_borrow<py::array>(points);
    // The dimension count is tested first because shape(1) throws on an array with fewer than two
    // axes.
    if (a.ndim() != 2 || a.shape(1) != 2)
      throw py::value_error("a point array must have the shape (n, 2)");
    const char kind = a.dtype().kind();
    // This must precede the cast below, where forcecast would cut 1.7 down to 1. Boolean arrays
    // have kind 'b' and are refused as well.
    if (kind != 'i' && kind != 'u') throw py::type_error("a point array must hold integers");
    auto ints = py::array_t<int64_t, py::array::c_style | py::array::forcecast>::ensure(a);
    auto view = ints.unchecked<2>();
    out.reserve(static_cast<size_t>(view.shape(0)));
    for (py::ssize_t i = 0; i < view.shape(0); ++i) {
      const int64_t x = view(i, 0), y = view(i, 1);
      if (x < std::numeric_limits<LONG>::min() || x > std::numeric_limits<LONG>::max() ||
          y < std::numeric_limits<LONG>::min() || y > std::numeric_limits<LONG>::max())
        throw py::value_error("coordinate out of the 32-bit range");
      out.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
    }
    return out;
  }
  // Sets and generators fail this test. Non-empty bytes pass it, but their items are plain
  // integers and fail the pair test in the loop.
  if (!PySequence_Check(points.ptr()) || PyUnicode_Check(points.ptr()))
    throw py::type_error("points must be a sequence of (x, y) pairs or an (n, 2) array");
  for (py::handle item : py::reinterpret_borrow<py::sequence>(points)) {
    py::detail::make_caster<POINT> caster;
    // For [(1, 2), (3,)] the second item raises TypeError, while a pair with a number out of range
    // raises ValueError from LoadLong.
    if (!caster.load(item, true)) throw py::type_error("each point must be a pair of integers");
    out.push_back(py::detail::cast_op<POINT>(caster));
  }
  if (out.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw py::value_error("too many points");
  return out;
}

// Both ends count: 3 to 7 is 5 pixels, and 7 to 3 is none. Widening before the subtraction keeps
// the full LONG range, 4294967296 pixels, from overflowing.
int64_t SpanPixels(LONG x0, LONG x1) { return x1 < x0 ? 0 : int64_t{x1} - x0 + 1; }

// Bits are rounded up to whole bytes, with no padding to a row boundary: 10 pixels of 1 bit take
// 17 / 8 = 2 bytes. Exactly 2^31 bytes is still accepted.
size_t LineBytes(int64_t count, int32_t bits) {
  const int64_t bytes = (count * bits + 7) / 8;
  if (count < 0 || bytes > (int64_t{1} << 31)) throw py::value_error("row part too long");
  return static_cast<size_t>(bytes);
}

namespace {
py::buffer_info ByteBuffer(const py::buffer& buffer, bool writable, size_t bytes) {
  py::buffer_info info = buffer.request();
  // The view was requested without asking for write access, so a read-only object such as bytes
  // gets this far and must be refused here.
  if (writable && info.readonly) throw py::type_error("the row buffer must be writable");
  if (info.itemsize != 1 || (info.ndim > 0 && info.strides.back() != 1))
    throw py::type_error("a row buffer must be contiguous bytes");
  py::ssize_t expected = 1;
  // Walks from the last axis outwards, requiring each stride to equal the bytes inside it. A 4 by
  // 6 byte array has strides (6, 1) and passes; its first three columns keep stride 6 where 3 is
  // expected and fail.
  for (py::ssize_t i = info.ndim - 1; i >= 0; --i) {
    if (info.strides[static_cast<size_t>(i)] != expected)
      throw py::type_error("a row buffer must be contiguous bytes");
    expected *= info.shape[static_cast<size_t>(i)];
  }
  // size counts items, which equals bytes because itemsize is 1. A longer buffer is accepted.
  if (static_cast<size_t>(info.size) < bytes)
    throw py::value_error("row buffer too short: " + std::to_string(bytes) + " bytes needed");
  return info;
}
}  // namespace

// The view is released on return, so the pointer holds only while the caller keeps the buffer
// object alive and its storage in place.
BYTE* WritableBytes(const py::buffer& buffer, size_t bytes) {
  return static_cast<BYTE*>(ByteBuffer(buffer, true, bytes).ptr);
}

const BYTE* ReadableBytes(const py::buffer& buffer, size_t bytes) {
  return static_cast<const BYTE*>(ByteBuffer(buffer, false, bytes).ptr);
}

bool ToBool(int32_t result) { return result != 0; }

}  // namespace kdpy
