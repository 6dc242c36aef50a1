// Fuzzes the SVG path data reader with any bytes (up to the first zero byte): it never reads
// past the end, a failure names an offset inside the data and leaves the path as it was, and
// data it reads appended to a closed shape adds just what it makes of an empty path.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "keldraw/vector/path.h"
#include "keldraw/vector/path_data_p.h"

namespace {

using kdfuzz::Check;

// Whether `all` is `head` followed by `tail`.
bool Joined(const PPath::Data& head, const PPath::Data& tail, const PPath::Data& all) {
  const auto same = [](const void* x, const void* y, size_t bytes) {
    return bytes == 0 || std::memcmp(x, y, bytes) == 0;
  };
  const auto ends = [&](const auto& whole, const auto& a, const auto& b) {
    return whole.size() == a.size() + b.size() &&
           same(whole.data(), a.data(), a.size() * sizeof a[0]) &&
           same(whole.data() + a.size(), b.data(), b.size() * sizeof b[0]);
  };
  return ends(all.verbs, head.verbs, tail.verbs) && ends(all.points, head.points, tail.points) &&
         ends(all.weights, head.weights, tail.weights);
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
    Check(reason != nullptr && offset <= length);
    Check(Joined(before.GetData(), PPath().GetData(), path.GetData()));
    return 0;
  }
  PPath alone;
  Check(KdParsePathData(text.c_str(), &alone) == 1);
  Check(Joined(before.GetData(), alone.GetData(), path.GetData()));
  return 0;
}
