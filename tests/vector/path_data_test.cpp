// SVG path data against the same path built call by call, and bad data: where it is found,
// why, and that the path is left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "keldraw/vector/path.h"
#include "keldraw/vector/path_data_p.h"

namespace {

using Build = std::function<void(PPath&)>;

bool SamePath(const PPath& a, const PPath& b) {
  const kd::vec::PathData& x = kd::vec::DataOf(a);
  const kd::vec::PathData& y = kd::vec::DataOf(b);
  if (x.verbs != y.verbs || x.weights != y.weights || x.points.size() != y.points.size()) {
    return false;
  }
  for (size_t i = 0; i < x.points.size(); ++i) {
    if (x.points[i].x != y.points[i].x || x.points[i].y != y.points[i].y) return false;
  }
  return true;
}

struct Good {
  const char* data;
  Build build;
};

const Good kGood[] = {
    {"", [](PPath&) {}},
    {" \t\r\n", [](PPath&) {}},
    {"M10 20", [](PPath& p) { p.MoveTo(10, 20); }},
    {"M10,20L30,40z",
     [](PPath& p) {
       p.MoveTo(10, 20);
       p.LineTo(30, 40);
       p.Close();
     }},
    // Pairs after a moveto are lines, relative after m; a first m is absolute.
    {"m 1 2 3 4 5 6",
     [](PPath& p) {
       p.MoveTo(1, 2);
       p.LineTo(4, 6);
       p.LineTo(9, 12);
     }},
    {"M 1 2 3 4 m 1 1 2 2",
     [](PPath& p) {
       p.MoveTo(1, 2);
       p.LineTo(3, 4);
       p.MoveTo(4, 5);
       p.LineTo(6, 7);
     }},
    {"M10 10 h 5 v 5 H 0 V 0 h1 2",
     [](PPath& p) {
       p.MoveTo(10, 10);
       p.LineTo(15, 10);
       p.LineTo(15, 15);
       p.LineTo(0, 15);
       p.LineTo(0, 0);
       p.LineTo(1, 0);
       p.LineTo(3, 0);
     }},
    // Numbers: signs as separators, leading dots, exponents, "0.5.5", a trailing dot.
    {"M-1-2L.5.5 0.5.5 1e1-1E-1 +2.5e+1,3. 4.e1 5",
     [](PPath& p) {
       p.MoveTo(-1, -2);
       p.LineTo(0.5, 0.5);
       p.LineTo(0.5, 0.5);
       p.LineTo(10, -0.1);
       p.LineTo(25, 3);
       p.LineTo(40, 5);
     }},
    {"M0 0 L 1e-400 -0",
     [](PPath& p) {
       p.MoveTo(0, 0);
       p.LineTo(0, -0.0);
     }},
    // Many digits and large powers are rounded as the compiler rounds the same literals.
    {"M 0.1000000000000000055511151231257827 1e23 L 123456789012345678901234567890 -4.9e-324",
     [](PPath& p) {
       p.MoveTo(0.1000000000000000055511151231257827, 1e23);
       p.LineTo(123456789012345678901234567890.0, -4.9e-324);
     }},
    // After z the current point is the sub-path's start; a relative command starts there.
    {"M 10 10 l 5 0 z l 0 5 z m 1 1 l 1 0",
     [](PPath& p) {
       p.MoveTo(10, 10);
       p.LineTo(15, 10);
       p.Close();
       p.LineTo(10, 15);
       p.Close();
       p.MoveTo(11, 11);
       p.LineTo(12, 11);
     }},
    {"M0 0 C 1 2 3 4 5 6 c 1 1 2 2 3 3",
     [](PPath& p) {
       p.MoveTo(0, 0);
       p.CubicTo(1, 2, 3, 4, 5, 6);
       p.CubicTo(6, 7, 7, 8, 8, 9);
     }},
    // S reflects the previous curve's second control point, and only after C or S.
    {"M0 0 C 1 2 3 4 5 6 S 9 9 10 10 s 1 0 2 0",
     [](PPath& p) {
       p.MoveTo(0, 0);
       p.CubicTo(1, 2, 3, 4, 5, 6);
       p.CubicTo(7, 8, 9, 9, 10, 10);
       p.CubicTo(11, 11, 11, 10, 12, 10);
     }},
    {"M0 0 L 4 0 S 6 2 8 0 Q 1 1 2 2 S 3 3 4 4",
     [](PPath& p) {
       p.MoveTo(0, 0);
       p.LineTo(4, 0);
       p.CubicTo(4, 0, 6, 2, 8, 0);
       p.QuadTo(1, 1, 2, 2);
       p.CubicTo(2, 2, 3, 3, 4, 4);
     }},
    // T reflects the previous quadratic control point; after anything else it is the
    // current point.
    {"M0 0 Q 1 1 2 0 T 4 0 t 2 0 M 0 5 T 1 5",
     [](PPath& p) {
       p.MoveTo(0, 0);
       p.QuadTo(1, 1, 2, 0);
       p.QuadTo(3, -1, 4, 0);
       p.QuadTo(5, 1, 6, 0);
       p.MoveTo(0, 5);
       p.QuadTo(0, 5, 1, 5);
     }},
    {"M0 0 q 1 1 2 0 1 -1 2 0",
     [](PPath& p) {
       p.MoveTo(0, 0);
       p.QuadTo(1, 1, 2, 0);
       p.QuadTo(3, -1, 4, 0);
     }},
    // Arc flags need no separator; the numbers after them neither.
    {"M10 10 a25,25 -30 0,1 50,-25 A 5 6 7 1 0 1 2",
     [](PPath& p) {
       p.MoveTo(10, 10);
       p.ArcTo(25, 25, -30, false, true, 60, -15);
       p.ArcTo(5, 6, 7, true, false, 1, 2);
     }},
    {"M0 0a5 5 0 1150-25 5 5 0 00 1 1",
     [](PPath& p) {
       p.MoveTo(0, 0);
       p.ArcTo(5, 5, 0, true, true, 50, -25);
       p.ArcTo(5, 5, 0, false, false, 51, -24);
     }},
    // Radii far apart over a tiny chord have no centre a double holds: a line.
    {"M0 0 a1e155 5 0 0 0 5 0",
     [](PPath& p) {
       p.MoveTo(0, 0);
       p.LineTo(5, 0);
     }},
    {"M 1 1 L 2 2 Z M 3 3 ZZ",
     [](PPath& p) {
       p.MoveTo(1, 1);
       p.LineTo(2, 2);
       p.Close();
       p.MoveTo(3, 3);
       p.Close();
       p.Close();
     }},
};

TEST(PathData, ReadsLikeTheCalls) {
  for (const Good& c : kGood) {
    PPath parsed, built;
    size_t offset = 99;
    const char* reason = "unset";
    ASSERT_EQ(KdParsePathData(c.data, &parsed, &offset, &reason), 1)
        << "'" << c.data << "': " << reason << " at " << offset;
    c.build(built);
    EXPECT_TRUE(SamePath(parsed, built)) << c.data;
  }
}

TEST(PathData, AppendsToAPath) {
  PPath parsed, built;
  parsed.AddRect(0, 0, 4, 4);
  built.AddRect(0, 0, 4, 4);
  ASSERT_EQ(KdParsePathData("m 1 1 l 2 0", &parsed), 1);
  built.MoveTo(1, 1);
  built.LineTo(3, 1);
  EXPECT_TRUE(SamePath(parsed, built));
}

struct Bad {
  const char* data;
  size_t offset;
  const char* reason;  // a word of the reason
};

const Bad kBad[] = {
    {"L 1 1", 0, "begin with M"},
    {"  10 10", 2, "begin with M"},
    {"M 1", 3, "expected a number"},
    {"M 1 2 3", 7, "expected a number"},
    {"M 1 2,", 6, "after the comma"},
    {"M 1 2,,3 4", 6, "after the comma"},
    {"M,1 2", 1, "expected a number"},
    {"M 1 2 X 3", 6, "unknown command"},
    {"M 1 2 L 3 4 e", 12, "unknown command"},
    {"M 1 2 L 1e", 9, "expected a number"},
    {"M 1 2 L . 3", 8, "expected a number"},
    {"M 1 2 L - 3", 8, "expected a number"},
    {"M 1 2 L 1e999 0", 8, "too large"},
    {"M 1 2 z 3 4", 8, "after Z"},
    {"M 0 0 A 1 1 0 2 0 5 5", 14, "arc flag"},
    {"M 0 0 A 1 1 0 0", 15, "arc flag"},
    {"M 0 0 A 1 1 0 0 1 5", 19, "expected a number"},
    {"M 1e308 0 l 1e308 0", 12, "too large"},
    {"M 0 0 L 3 4 \x01", 12, "unknown command"},
};

TEST(PathData, BadDataLeavesThePathAndSaysWhere) {
  for (const Bad& c : kBad) {
    PPath path, before;
    path.AddEllipse(5, 5, 3, 2);
    before.AddEllipse(5, 5, 3, 2);
    size_t offset = 99;
    const char* reason = nullptr;
    EXPECT_EQ(KdParsePathData(c.data, &path, &offset, &reason), 0) << c.data;
    EXPECT_EQ(offset, c.offset) << c.data;
    ASSERT_NE(reason, nullptr) << c.data;
    EXPECT_NE(std::strstr(reason, c.reason), nullptr) << c.data << ": " << reason;
    EXPECT_TRUE(SamePath(path, before)) << c.data;
  }
  EXPECT_EQ(KdParsePathData(nullptr, nullptr), 0);
}

}  // namespace
