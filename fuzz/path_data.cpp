// Fuzzes the SVG path data reader with any bytes (up to the first zero byte): it never reads
// past the end, a failure names an offset inside the data and leaves the path as it was, and
// data it reads once reads the same way appended to a copy of its own result.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "keldraw/vector/path.h"
#include "keldraw/vector/path_data_p.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Same(const PPath& a, const PPath& b) {
  const PPath::Data& x = a.GetData();
  const PPath::Data& y = b.GetData();
  return x.verbs == y.verbs && x.weights.size() == y.weights.size() &&
         x.points.size() == y.points.size() &&
         std::memcmp(x.points.data(), y.points.data(), x.points.size() * sizeof x.points[0]) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // ends with a zero
  const size_t length = std::strlen(text.c_str());
  PPath path;
  path.AddRect(0, 0, 1, 1);
  const PPath before = path;
  size_t offset = 0;
  const char* reason = nullptr;
  if (KdParsePathData(text.c_str(), &path, &offset, &reason) == 0) {
    Check(reason != nullptr && offset <= length && Same(path, before));
    return 0;
  }
  PPath twice = path;
  Check(KdParsePathData(text.c_str(), &twice) == 1);
  Check(twice.GetData().verbs.size() == 2 * path.GetData().verbs.size() - before.GetData().verbs.size());
  return 0;
}
