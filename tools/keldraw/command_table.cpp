// The table of every script command, gathered from the command families.
#include "command_table.h"

namespace kdhost {

// Flattens the command families into one vector, parsing each row's argument text on the way, and
// serves lookups by name from it. The table is built on the first call and never changed after, so
// references and pointers into it stay valid. A bad argument entry throws out of that first call.
const std::vector<ParsedCommand>& CommandTable() {
  static const std::vector<ParsedCommand> table = [] {
    std::vector<ParsedCommand> rows;
    const struct {
      const Command* rows;
      size_t count;
    } families[] = {{kImageCommands, kImageCommandCount},
                    {kPenCommands, kPenCommandCount},
                    {kObjectCommands, kObjectCommandCount},
                    {kDrawCommands, kDrawCommandCount},
                    {kShapeCommands, kShapeCommandCount},
                    {kTextCommands, kTextCommandCount},
                    {kPaintCommands, kPaintCommandCount},
                    {kPathCommands, kPathCommandCount}};
    for (const auto& family : families) {
      for (size_t i = 0; i < family.count; ++i) {
        ParsedCommand parsed{&family.rows[i], {}};
        const std::string list = family.rows[i].args;
        size_t start = 0;
        while (start < list.size()) {
          size_t end = list.find(' ', start);
          if (end == std::string::npos) end = list.size();
          // Empty pieces are skipped, so doubled spaces in an argument list do no harm.
          if (end > start) parsed.args.push_back(ReadArgSpec(list.substr(start, end - start)));
          start = end + 1;
        }
        rows.push_back(std::move(parsed));
      }
    }
    return rows;
  }();
  return table;
}

// An exact, case-sensitive match; nullptr means there is no such command.
const ParsedCommand* FindCommand(const std::string& name) {
  for (const ParsedCommand& row : CommandTable()) {
    if (name == row.command->name) return &row;
  }
  return nullptr;
}

}  // namespace kdhost
