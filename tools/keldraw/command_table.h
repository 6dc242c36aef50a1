// The script commands as a table: each row gives a command's name, its arguments and the
// function that carries it out, so adding a command is adding one row. The argument list is
// a small text, read once:
//   name:coord      a coordinate, |value| <= the coordinate limit
//   name:LO..HI     a whole number in LO..HI
//   name:colour     #rrggbb or #rrggbbaa (turned into the current context's pixel value) or
//                   a raw value
//   name:name       the name of a context or drawing object ("none" where a command allows)
//   name:path       a file name
//   name:points     the rest of the line: x y pairs of coordinates, at least one pair
//   name:real       a number with an optional fraction and exponent (12.5, -0.25, 1e-3),
//                   |value| <= the coordinate limit
//   name:rest       the rest of the line, as words (none or more), for the command to read
//   name:clause     the last entry only: the word `name` and a name after it, closing the
//                   line, as "gradient NAME"; the value is the name. It is taken off the end
//                   of the line before the other arguments are read (when they keep the words
//                   they need), so it may follow any of them
// An argument in [brackets] may be left out, and so may every argument after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "keldraw/platform/types.h"
#include "limits.h"

namespace kdhost {

class Interpreter;

enum class ArgKind { kNumber, kCoord, kColour, kName, kPath, kPoints, kReal, kRest, kClause };

struct ArgSpec {
  std::string name;
  ArgKind kind = ArgKind::kNumber;
  int64_t lo = 0;
  int64_t hi = 0;
  bool optional = false;
};

// One parsed argument value.
struct ArgValue {
  bool present = false;
  int64_t number = 0;  // numbers, coordinates, raw colours
  bool rgb = false;    // a colour given as #rrggbb[aa] (number holds the colour value, with
                       // the alpha of #rrggbbaa as KdRGBA stores it)
  std::string text;    // names and paths
  double real = 0;     // reals
  std::vector<std::string> words;  // the rest of the line
};

class Args {
 public:
  Args(const char* command, std::vector<ArgValue> values, std::vector<POINT> points)
      : m_sCommand(command), m_aValues(std::move(values)), m_aPoints(std::move(points)) {}
  const char* command() const { return m_sCommand; }
  bool has(size_t i) const { return i < m_aValues.size() && m_aValues[i].present; }
  int32_t i32(size_t i) const { return static_cast<int32_t>(m_aValues[i].number); }
  int64_t i64(size_t i) const { return m_aValues[i].number; }
  const ArgValue& value(size_t i) const { return m_aValues[i]; }
  const std::string& text(size_t i) const { return m_aValues[i].text; }
  double real(size_t i) const { return m_aValues[i].real; }
  const std::vector<std::string>& words(size_t i) const { return m_aValues[i].words; }
  const std::vector<POINT>& points() const { return m_aPoints; }

 protected:
  const char* m_sCommand;
  std::vector<ArgValue> m_aValues;
  std::vector<POINT> m_aPoints;
};

using Handler = void (*)(Interpreter& in, const Args& args);

struct Command {
  const char* name;
  const char* args;
  Handler handler;
  const char* summary;
};

// The command families (commands_*.cpp).
extern const Command kImageCommands[];
extern const size_t kImageCommandCount;
extern const Command kPenCommands[];
extern const size_t kPenCommandCount;
extern const Command kObjectCommands[];
extern const size_t kObjectCommandCount;
extern const Command kShapeCommands[];
extern const size_t kShapeCommandCount;
extern const Command kDrawCommands[];
extern const size_t kDrawCommandCount;
extern const Command kTextCommands[];
extern const size_t kTextCommandCount;
extern const Command kPaintCommands[];
extern const size_t kPaintCommandCount;
extern const Command kPathCommands[];
extern const size_t kPathCommandCount;

struct ParsedCommand {
  const Command* command;
  std::vector<ArgSpec> args;
};

// Every command, by name order, with its argument list read.
const std::vector<ParsedCommand>& CommandTable();
const ParsedCommand* FindCommand(const std::string& name);

// The argument list as the help shows it: "x0 y0 x1 y1 [flags]".
std::string ArgSynopsis(const ParsedCommand& command);

// Reads the words after the command name against its argument list; throws ScriptError
// naming the command and the argument at fault.
Args ParseArgs(const ParsedCommand& command, const std::vector<std::string>& words,
               const Limits& limits);

// One entry of an argument list, "name:kind" or "[name:kind]".
ArgSpec ReadArgSpec(const std::string& token);

// A whole number in decimal with an optional sign; false when it does not parse or does
// not fit 64 bits.
bool ParseInteger(const std::string& text, int64_t* value);
// A decimal number with an optional sign, fraction and exponent; false when it does not
// parse or is not finite.
bool ParseReal(const std::string& text, double* value);

}  // namespace kdhost
