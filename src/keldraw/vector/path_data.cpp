// SVG path data: a reader of the whole grammar that builds the path through PPath's own
// calls, in absolute coordinates. The path is built in a copy, so bad data leaves the
// caller's path as it was.
#include <cmath>
#include <cstdint>
#include <locale>
#include <new>
#include <sstream>
#include <string>
#include <utility>

#include "keldraw/vector/path.h"

namespace {

struct Point {
  double x, y;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool StartsNumber(char c) { return IsDigit(c) || c == '.' || c == '-' || c == '+'; }

// How many numbers each command takes; 0 for a letter that is not a command.
int ArgumentCount(char upper) {
  switch (upper) {
    case 'M':
    case 'L':
    case 'T':
      return 2;
    case 'H':
    case 'V':
      return 1;
    case 'S':
    case 'Q':
      return 4;
    case 'C':
      return 6;
    case 'A':
      return 7;
    default:
      return 0;
  }
}

// Powers of ten that doubles hold exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of the digits `text` (a number without its sign), correctly rounded, given its
// first significant digits as `mantissa` (`significant` of them, at most 19) and the power of
// ten `scale` of the last of those: one exact operation when the mantissa has at most 15
// digits and the power is within 22 (the common case), else the standard streams in the
// classic locale. False when the number is too large for a double; too small ones are 0.
bool DecimalValue(const char* text, size_t length, uint64_t mantissa, int significant, long scale,
                  double* value) {
  if (significant <= 15 && scale >= -22 && scale <= 22) {
    const double m = static_cast<double>(mantissa);
    *value = scale >= 0 ? m * kExactPowers[scale] : m / kExactPowers[-scale];
    return true;
  }
  // The power of ten of the leading digit tells an overflow from an underflow.
  const long leading = scale + significant - 1;
  if (leading > 400) return false;
  if (leading < -400) {
    *value = 0;
    return true;
  }
  std::istringstream in(std::string(text, length));
  in.imbue(std::locale::classic());
  double parsed = 0;
  in >> parsed;
  if (in.fail() || !std::isfinite(parsed)) {
    if (leading > 0) return false;
    parsed = 0;
  }
  *value = parsed;
  return true;
}

class PathDataReader {
 public:
  PathDataReader(const char* data, PPath& path) : m_pData(data), m_oPath(path) {}

  bool Read();
  size_t errorOffset() const { return m_nErrorAt; }
  const char* errorReason() const { return m_sReason; }

 protected:
  bool xFail(size_t at, const char* reason) {
    m_nErrorAt = at;
    m_sReason = reason;
    return false;
  }
  char xPeek() const { return m_pData[m_nPos]; }
  void xSkipSpaces() {
    while (IsSpace(xPeek())) ++m_nPos;
  }
  // Spaces with at most one comma among them.
  void xSkipSeparator() {
    xSkipSpaces();
    if (xPeek() == ',') {
      ++m_nPos;
      xSkipSpaces();
    }
  }
  bool xReadNumber(double* value);
  bool xReadFlag(double* value);
  bool xReadArguments(char upper, double* args);
  bool xApply(char command, const double* args, size_t at);
  // Hands the call's result on: a refused coordinate is one too large to be held.
  bool xBuilt(int32_t result, size_t at, Point end) {
    if (result != 0) return true;
    return xFail(at, std::isfinite(end.x) && std::isfinite(end.y) ? "out of memory"
                                                                  : "a coordinate is too large");
  }

  const char* m_pData;
  PPath& m_oPath;
  size_t m_nPos = 0;
  size_t m_nErrorAt = 0;
  const char* m_sReason = nullptr;
  Point m_oCurrent{0, 0};
  Point m_oStart{0, 0};
  // The control point a smooth curve reflects: the last one of the previous command when it
  // was a curve of the same kind, else the current point.
  Point m_oLastControl{0, 0};
  char m_cPrevious = 0;  // the previous command, upper case
};

// sign? (digits ("." digits?)? | "." digits) (("e" | "E") sign? digits)?; the exponent belongs
// to the number only when digits follow it, so "1e" is the number 1 and the letter e.
bool PathDataReader::xReadNumber(double* value) {
  const size_t start = m_nPos;
  size_t i = m_nPos;
  const bool negative = m_pData[i] == '-';
  if (m_pData[i] == '-' || m_pData[i] == '+') ++i;
  const size_t digitsFrom = i;
  // The first 19 significant digits as an integer, and the power of ten of its last digit.
  uint64_t mantissa = 0;
  int significant = 0;
  long scale = 0;
  size_t digits = 0;
  for (bool fraction = false;; ++i) {
    const char c = m_pData[i];
    if (c == '.' && !fraction) {
      fraction = true;
      continue;
    }
    if (!IsDigit(c)) break;
    ++digits;
    if (mantissa == 0 && c == '0') {
      scale -= fraction ? 1 : 0;
    } else if (significant < 19) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      ++significant;
      scale -= fraction ? 1 : 0;
    } else if (!fraction && scale < 100000) {
      ++scale;  // a digit beyond the mantissa's
    }
  }
  if (digits == 0) return xFail(start, "expected a number");
  if (m_pData[i] == 'e' || m_pData[i] == 'E') {
    size_t e = i + 1;
    const bool negativeExponent = m_pData[e] == '-';
    if (m_pData[e] == '-' || m_pData[e] == '+') ++e;
    if (IsDigit(m_pData[e])) {
      long exponent = 0;
      for (; IsDigit(m_pData[e]); ++e) {
        if (exponent < 100000) exponent = exponent * 10 + (m_pData[e] - '0');
      }
      scale += negativeExponent ? -exponent : exponent;
      i = e;
    }
  }
  double parsed = 0;
  if (mantissa != 0 && !DecimalValue(m_pData + digitsFrom, i - digitsFrom, mantissa,
                                     significant, scale, &parsed)) {
    return xFail(start, "a number is too large");
  }
  *value = negative ? -parsed : parsed;
  m_nPos = i;
  return true;
}

bool PathDataReader::xReadFlag(double* value) {
  const char c = xPeek();
  if (c != '0' && c != '1') return xFail(m_nPos, "expected an arc flag (0 or 1)");
  *value = c == '1' ? 1 : 0;
  ++m_nPos;
  return true;
}

// One set of the command's arguments, the first at the current position.
bool PathDataReader::xReadArguments(char upper, double* args) {
  const int count = ArgumentCount(upper);
  for (int k = 0; k < count; ++k) {
    if (k > 0) xSkipSeparator();
    const bool flag = upper == 'A' && (k == 3 || k == 4);
    if (!(flag ? xReadFlag(&args[k]) : xReadNumber(&args[k]))) return false;
  }
  return true;
}

bool PathDataReader::xApply(char command, const double* a, size_t at) {
  const char upper = static_cast<char>(command & ~0x20);
  const bool relative = command != upper;
  const Point base = relative ? m_oCurrent : Point{0, 0};
  const auto at2 = [&](int k) { return Point{base.x + a[k], base.y + a[k + 1]}; };
  const bool smoothCubic = m_cPrevious == 'C' || m_cPrevious == 'S';
  const bool smoothQuad = m_cPrevious == 'Q' || m_cPrevious == 'T';
  const Point reflected{2 * m_oCurrent.x - m_oLastControl.x, 2 * m_oCurrent.y - m_oLastControl.y};
  Point end{0, 0};
  Point control = m_oCurrent;
  int32_t result = 1;
  switch (upper) {
    case 'M':
      end = at2(0);
      result = m_oPath.MoveTo(end.x, end.y);
      m_oStart = end;
      break;
    case 'L':
      end = at2(0);
      result = m_oPath.LineTo(end.x, end.y);
      break;
    case 'H':
      end = Point{base.x + a[0], m_oCurrent.y};
      result = m_oPath.LineTo(end.x, end.y);
      break;
    case 'V':
      end = Point{m_oCurrent.x, base.y + a[0]};
      result = m_oPath.LineTo(end.x, end.y);
      break;
    case 'C': {
      const Point c1 = at2(0);
      control = at2(2);
      end = at2(4);
      result = m_oPath.CubicTo(c1.x, c1.y, control.x, control.y, end.x, end.y);
      break;
    }
    case 'S': {
      const Point c1 = smoothCubic ? reflected : m_oCurrent;
      control = at2(0);
      end = at2(2);
      result = m_oPath.CubicTo(c1.x, c1.y, control.x, control.y, end.x, end.y);
      break;
    }
    case 'Q':
      control = at2(0);
      end = at2(2);
      result = m_oPath.QuadTo(control.x, control.y, end.x, end.y);
      break;
    case 'T':
      control = smoothQuad ? reflected : m_oCurrent;
      end = at2(0);
      result = m_oPath.QuadTo(control.x, control.y, end.x, end.y);
      break;
    case 'A':
      end = at2(5);
      result = m_oPath.ArcTo(a[0], a[1], a[2], a[3] != 0, a[4] != 0, end.x, end.y);
      break;
    default:
      break;
  }
  if (!xBuilt(result, at, end)) return false;
  m_oCurrent = end;
  m_oLastControl = control;
  m_cPrevious = upper;
  return true;
}

bool PathDataReader::Read() {
  xSkipSpaces();
  if (xPeek() == '\0') return true;  // no data: nothing to add
  if ((xPeek() & ~0x20) != 'M') return xFail(m_nPos, "path data must begin with M or m");
  while (xPeek() != '\0') {
    const size_t at = m_nPos;
    char command = xPeek();
    const char upper = static_cast<char>(command & ~0x20);
    if (upper == 'Z') {
      ++m_nPos;
      if (!m_oPath.Close()) return xFail(at, "out of memory");
      m_oCurrent = m_oStart;
      m_cPrevious = 'Z';
      xSkipSpaces();
      if (StartsNumber(xPeek())) return xFail(m_nPos, "numbers after Z need a command first");
      continue;
    }
    if (ArgumentCount(upper) == 0) {
      if (StartsNumber(command) || command == ',') return xFail(at, "expected a command letter");
      return xFail(at, "unknown command");
    }
    ++m_nPos;
    xSkipSpaces();
    // The command's first set of arguments, then as many more as follow; after a moveto
    // they are lines (relative after m).
    for (bool first = true;; first = false) {
      const size_t argsAt = m_nPos;
      double args[7];
      if (!xReadArguments(upper, args) || !xApply(command, args, argsAt)) return false;
      if (first && upper == 'M') command = command == 'M' ? 'L' : 'l';
      xSkipSpaces();
      if (xPeek() == ',') {
        ++m_nPos;
        xSkipSpaces();
        if (!StartsNumber(xPeek())) return xFail(m_nPos, "expected a number after the comma");
      }
      if (!StartsNumber(xPeek())) break;
    }
  }
  return true;
}

}  // namespace

int32_t KdParsePathData(const char* data, PPath* path, size_t* errorOffset,
                        const char** errorReason) {
  size_t offset = 0;
  const char* reason = nullptr;
  if (data == nullptr || path == nullptr) {
    reason = data == nullptr ? "no path data" : "no path";
  } else {
    try {
      PPath work(*path);
      PathDataReader reader(data, work);
      if (reader.Read()) {
        *path = std::move(work);
        return 1;
      }
      offset = reader.errorOffset();
      reason = reader.errorReason();
    } catch (const std::bad_alloc&) {
      reason = "out of memory";
    }
  }
  if (errorOffset != nullptr) *errorOffset = offset;
  if (errorReason != nullptr) *errorReason = reason;
  return 0;
}
