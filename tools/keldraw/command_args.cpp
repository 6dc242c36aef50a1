// Reading argument lists and the argument words of one command line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "keldraw/image/rgba.h"
#include "command_table.h"
#include "script_error.h"
#include "script_reader.h"

namespace kdhost {
namespace {

// Reads text at two levels: ReadArgSpec turns one entry of a table row's argument list into an
// ArgSpec, and ParseArgs checks the words of a script line against those specs and packs the
// results into an Args. ParseInteger and ParseReal do the character work and report failure by
// returning false; ReadNumber and ReadReal wrap them, add the range check and turn a failure into
// a ScriptError. Nothing here is kept between calls.
constexpr int64_t kMaxRawColour = (int64_t{1} << 48) - 1;

const char* const kOrdinals[] = {"first", "second",  "third",  "fourth", "fifth",
                                 "sixth", "seventh", "eighth", "ninth",  "tenth"};

std::string Quoted(const std::string& word) {
  // Long or odd words are cut so an error line stays readable.
  std::string shown = word.size() > 40 ? word.substr(0, 40) + "..." : word;
  return "'" + shown + "'";
}

// Callers carry on after this without a return, relying on the throw: ReadNumber, for one, tests
// the range of a value that is meaningful only once parsing has succeeded.
[[noreturn]] void Fail(const ParsedCommand& command, const std::string& message) {
  throw ScriptError(std::string(command.command->name) + ": " + message);
}

std::string ArgLabel(const ArgSpec& arg, size_t index) {
  std::string label = "argument " + arg.name;
  // Positions past the tenth get the name alone. ParseArgs passes SIZE_MAX to leave the ordinal
  // out on purpose.
  if (index < sizeof kOrdinals / sizeof kOrdinals[0]) {
    label += std::string(" (") + kOrdinals[index] + ")";
  }
  return label;
}

// Both bounds are inclusive. A number too big for 64 bits is reported as "not a whole number",
// since ParseInteger fails on it before the range is looked at.
int64_t ReadNumber(const ParsedCommand& command, const ArgSpec& arg, size_t index,
                   const std::string& word, int64_t lo, int64_t hi) {
  int64_t value = 0;
  if (!ParseInteger(word, &value)) {
    Fail(command, ArgLabel(arg, index) + ": " + Quoted(word) + " is not a whole number");
  }
  if (value < lo || value > hi) {
    Fail(command, ArgLabel(arg, index) + ": " + Quoted(word) + " is out of range " +
                      std::to_string(lo) + ".." + std::to_string(hi));
  }
  return value;
}

double ReadReal(const ParsedCommand& command, const ArgSpec& arg, size_t index,
                const std::string& word, double limit) {
  double value = 0;
  if (!ParseReal(word, &value)) {
    Fail(command, ArgLabel(arg, index) + ": " + Quoted(word) + " is not a number");
  }
  // The limit is symmetric and inclusive. The message casts it to an integer so that it reads
  // -100..100 and not with the decimals to_string gives a double.
  if (std::fabs(value) > limit) {
    Fail(command, ArgLabel(arg, index) + ": " + Quoted(word) + " is out of range " +
                      std::to_string(-static_cast<int64_t>(limit)) + ".." +
                      std::to_string(static_cast<int64_t>(limit)));
  }
  return value;
}

}  // namespace

// For "[flags:0..1]" the brackets come off and set optional, the name is "flags", and the kind
// text "0..1" matches no keyword, so it is read as a range with lo 0 and hi 1.
ArgSpec ReadArgSpec(const std::string& token) {
  ArgSpec arg;
  std::string body = token;
  if (body.size() >= 2 && body.front() == '[' && body.back() == ']') {
    arg.optional = true;
    body = body.substr(1, body.size() - 2);
  }
  // Without a colon the whole body becomes the name and the kind stays empty, which ends in the
  // throw below.
  const size_t colon = body.find(':');
  arg.name = body.substr(0, colon);
  const std::string kind = colon == std::string::npos ? "" : body.substr(colon + 1);
  if (kind == "coord") {
    arg.kind = ArgKind::kCoord;
  } else if (kind == "colour") {
    arg.kind = ArgKind::kColour;
  } else if (kind == "name") {
    arg.kind = ArgKind::kName;
  } else if (kind == "path") {
    arg.kind = ArgKind::kPath;
  } else if (kind == "points") {
    arg.kind = ArgKind::kPoints;
  } else if (kind == "real") {
    arg.kind = ArgKind::kReal;
  } else if (kind == "rest") {
    arg.kind = ArgKind::kRest;
  } else if (kind == "clause") {
    arg.kind = ArgKind::kClause;
  } else {
    const size_t dots = kind.find("..");
    arg.kind = ArgKind::kNumber;
    // The npos test must come first: with no ".." found, dots + 2 would wrap round to a small
    // index and substr would read the wrong part or throw out_of_range.
    if (dots == std::string::npos || !ParseInteger(kind.substr(0, dots), &arg.lo) ||
        !ParseInteger(kind.substr(dots + 2), &arg.hi)) {
      throw ScriptError("bad argument list entry '" + token + "'");  // a fault in a table row
    }
  }
  return arg;
}

// Writes *value only on success, so a caller's default survives a failure.
bool ParseInteger(const std::string& text, int64_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Rejects both the empty text and a sign with no digits.
  if (i == text.size()) return false;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so the magnitude cannot wrap: after 1844674407370955161 a digit 5
    // still fits 64 bits, while a 6 is refused.
    if (magnitude > (UINT64_MAX - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  // The negative side reaches one further, to 2^63, so that -9223372036854775808 parses. The
  // magnitude is then negated as an unsigned value, because that number has no positive int64_t
  // counterpart.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return false;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool ParseReal(const std::string& text, double* value) {
  // sign? (digits ("." digits?)? | "." digits) (("e" | "E") sign? digits)?
  const char* p = text.c_str();
  // The sign is kept aside and applied at the end; the stream is given just the digits, point and
  // exponent.
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* body = p;
  size_t digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) ++digits;
  if (*p == '.') {
    for (++p; *p >= '0' && *p <= '9'; ++p) ++digits;
  }
  // Digits on either side of the point will do, so "5." and ".5" pass while "." and "-" do not.
  if (digits == 0) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '-' || *p == '+') ++p;
    if (!(*p >= '0' && *p <= '9')) return false;
    while (*p >= '0' && *p <= '9') ++p;
  }
  // Refuses trailing characters, and also a NUL inside the text, where the scan stops short of the
  // string's real end.
  if (p != text.c_str() + text.size()) return false;
  // The classic locale's streams, whatever the program's locale says a decimal point is.
  std::istringstream in(std::string(body, p));
  in.imbue(std::locale::classic());
  double parsed = 0;
  in >> parsed;
  // The grammar puts no bound on the exponent, so a word such as 1e999 gets this far and is
  // refused here.
  if (in.fail() || !std::isfinite(parsed)) return false;
  *value = negative ? -parsed : parsed;
  return true;
}

std::string ArgSynopsis(const ParsedCommand& command) {
  // The optional arguments close the list and go together in one pair of brackets.
  std::string text;
  bool open = false;
  for (const ArgSpec& arg : command.args) {
    if (!text.empty()) text += ' ';
    // One bracket opens at the first optional argument and closes after the last entry, so
    // copyrect reads "source x y [left top right bottom]".
    if (arg.optional && !open) {
      text += '[';
      open = true;
    }
    if (arg.kind == ArgKind::kPoints) {
      text += "x y ...";
    } else if (arg.kind == ArgKind::kClause) {
      text += arg.name + " NAME";
    } else {
      text += arg.kind == ArgKind::kRest ? arg.name + " ..." : arg.name;
    }
  }
  if (open) text += ']';
  return text;
}

// words[0] is the command name, so words must not be empty: the count of arguments is words.size()
// - 1. Value i of the result belongs to entry i of the argument list, and an argument left out
// keeps its slot with present false, which is what Args::has tests.
Args ParseArgs(const ParsedCommand& command, const std::vector<std::string>& words,
               const Limits& limits) {
  const std::vector<ArgSpec>& wanted = command.args;
  const bool clause = !wanted.empty() && wanted.back().kind == ArgKind::kClause;
  const size_t positional = wanted.size() - (clause ? 1 : 0);
  size_t required = 0;
  bool variadic = false, rest = false;
  for (size_t i = 0; i < positional; ++i) {
    const ArgSpec& arg = wanted[i];
    // A rest argument may match no words at all, so it does not count as required.
    if (!arg.optional && arg.kind != ArgKind::kRest) ++required;
    if (arg.kind == ArgKind::kPoints) variadic = true;
    if (arg.kind == ArgKind::kRest) rest = true;
  }
  // The closing clause, when the words before it hold the arguments that must be given; the
  // words read as arguments are then 1 .. given.
  ArgValue closing;
  size_t given = words.size() - 1;
  // With one required argument and a clause "gradient", the words "cmd 5 gradient g" give 3 >= 1 +
  // 2; the clause takes "g" and given drops to 1. In "cmd gradient g" the count is too low, so
  // both words stay ordinary arguments.
  if (clause && given >= required + 2 && words[given - 1] == wanted.back().name) {
    closing.present = true;
    closing.text = words[given];
    given -= 2;
  } else if (clause && given > required && words[given] == wanted.back().name) {
    Fail(command, "'" + wanted.back().name + "' takes a name after it, at the end of the line");
  }
  // One past the last argument word, so a rest argument never swallows the clause.
  const auto end = words.begin() + static_cast<std::ptrdiff_t>(given + 1);
  const size_t fixed = variadic ? positional - 1 : positional;
  // For dostroke, a pen and then points, fixed is 1: five words make two points, while four leave
  // half a pair and are refused. One pair is the least accepted.
  const bool countOk = variadic ? given >= fixed + 2 && (given - fixed) % 2 == 0
                                : given >= required && (rest || given <= positional);
  if (!countOk) {
    std::string expected;
    if (variadic) {
      expected =
          std::to_string(fixed) + " argument" + (fixed == 1 ? "" : "s") + " and then x y pairs";
    } else if (rest) {
      expected = "at least " + std::to_string(required) + " argument" + (required == 1 ? "" : "s");
    } else if (required == positional) {
      expected = std::to_string(required) + " argument" + (required == 1 ? "" : "s");
    } else {
      expected = std::to_string(required) + " to " + std::to_string(positional) + " arguments";
    }
    Fail(command,
         "expects " + expected + " (" + ArgSynopsis(command) + "), got " + std::to_string(given));
  }
  const int64_t maxCoord = limits.maxCoordinate;
  std::vector<ArgValue> values(positional);
  std::vector<POINT> points;
  // Stops at the words given, so optional arguments left out, or a rest with no words, stay not
  // present.
  for (size_t i = 0; i < positional && i < given; ++i) {
    const ArgSpec& arg = wanted[i];
    const std::string& word = words[i + 1];
    ArgValue& value = values[i];
    value.present = true;
    switch (arg.kind) {
      case ArgKind::kNumber:
        value.number = ReadNumber(command, arg, i, word, arg.lo, arg.hi);
        break;
      case ArgKind::kCoord:
        value.number = ReadNumber(command, arg, i, word, -maxCoord, maxCoord);
        break;
      case ArgKind::kColour:
        if (IsColourWord(word)) {
          // In "#11223344" hex is 0x11223344; the nine-character length marks the alpha form, so
          // rgb becomes 0x112233 and alpha 0x44. With six digits nothing is shifted and alpha is
          // 255.
          const int64_t hex = std::strtoll(word.c_str() + 1, nullptr, 16);
          // #rrggbb reads red first; the colour value keeps red in its low byte.
          const int64_t rgb = word.size() == 9 ? hex >> 8 : hex;
          const BYTE alpha = word.size() == 9 ? static_cast<BYTE>(hex) : 255;
          value.number = KdRGBA(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8),
                                static_cast<BYTE>(rgb), alpha);
          value.rgb = true;
        } else if (!word.empty() && word[0] == '#') {
          // A malformed word starting with # gets its own message, as "not a whole number" would
          // mislead.
          Fail(command, ArgLabel(arg, i) + ": " + Quoted(word) +
                            " is not a colour (#rrggbb, #rrggbbaa or a pixel value)");
        } else {
          value.number = ReadNumber(command, arg, i, word, 0, kMaxRawColour);
        }
        break;
      case ArgKind::kReal:
        value.real = ReadReal(command, arg, i, word, static_cast<double>(maxCoord));
        break;
      case ArgKind::kRest:
        value.words.assign(words.begin() + static_cast<std::ptrdiff_t>(i + 1), end);
        break;
      case ArgKind::kName:
        value.text = word;
        break;
      case ArgKind::kClause:  // the last entry, read before the others
        break;
      case ArgKind::kPath:
        if (word.empty()) Fail(command, ArgLabel(arg, i) + ": the file name is empty");
        value.text = word;
        break;
      case ArgKind::kPoints:
        points.reserve((given - i) / 2);
        // This one entry takes the remaining words two at a time; k is the index of an x and k + 1
        // that of its y.
        for (size_t k = i + 1; k + 1 <= given; k += 2) {
          int64_t xy[2] = {0, 0};
          for (size_t c = 0; c < 2; ++c) {
            const std::string& coordinate = words[k + c];
            if (ParseInteger(coordinate, &xy[c]) && xy[c] >= -maxCoord && xy[c] <= maxCoord) {
              continue;
            }
            // Named only when at fault: a polygon may have many thousands of points.
            const ArgSpec named{std::string(c == 0 ? "x" : "y") + " of point " +
                                    std::to_string(points.size() + 1),
                                ArgKind::kCoord, 0, 0, false};
            // Repeats the check that just failed, this time to throw the message. The label is
            // built here so that good points cost no string work.
            ReadNumber(command, named, SIZE_MAX, coordinate, -maxCoord, maxCoord);
          }
          points.push_back(POINT{static_cast<LONG>(xy[0]), static_cast<LONG>(xy[1])});
        }
        break;
    }
  }
  // Added even when the clause was not given, so its index is fixed at the end of the argument
  // list and has() answers for it.
  if (clause) values.push_back(std::move(closing));
  return Args(command.command->name, std::move(values), std::move(points));
}

}  // namespace kdhost
