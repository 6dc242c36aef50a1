#include "keldraw/cli.h"

#include <unistd.h>

#include <iomanip>

#include "keldraw/command_table.h"
#include "keldraw/image_files.h"
#include "keldraw/interpreter.h"
#include "keldraw/objects/pen.h"
#include "keldraw/progress.h"
#include "keldraw/script_error.h"

namespace kdhost {
namespace {

constexpr const char* kUsage =
    "usage: keldraw render SCRIPT [-o OUT] [--quiet]   run a drawing script\n"
    "       keldraw demo [-o OUT] [--quiet] [--script] [--shapes FILE]\n"
    "                                                   render the built-in gallery\n"
    "       keldraw info FILE                           describe a BMP or PNG file\n"
    "       keldraw COMMAND --help                      help on one of them\n";

void PrintLanguage(std::ostream& out) {
  const Limits limits;
  out << "The script language: one command a line, words separated by blanks, \"quotes\"\n"
         "around a word with blanks. A # at the start of a line, or standing alone as a word,\n"
         "starts a comment. Numbers are decimal. A colour is #rrggbb\n"
         "(converted to the current context's pixel format) or a raw pixel value. Commands\n"
         "work on the current context (\"main\" at the start; see context). Files are\n"
         "written only when the whole script succeeds.\n\n"
         "Commands:\n";
  for (const ParsedCommand& row : CommandTable()) {
    const std::string synopsis = ArgSynopsis(row);
    out << "  " << row.command->name << (synopsis.empty() ? "" : " ") << synopsis << "\n      "
        << row.command->summary << "\n";
  }
  out << "\nLimits: images up to " << limits.maxSide << " pixels a side and " << limits.maxPixels
      << " pixels\n(" << limits.maxTotalPixels << " made in a run), coordinates within +-"
      << limits.maxCoordinate << ",\npens up to " << limits.maxPenSize << ", spans up to "
      << limits.maxSpan << " pixels, " << limits.maxStamps << " pen stamps and " << limits.maxWork
      << " pixels of work a command,\n"
      << limits.maxScriptWork << " pixels of work and " << limits.maxOutputs
      << " saved files a run, files read up to " << limits.maxFileBytes << " bytes.\n"
      << "The full reference is docs/script.md.\n";
}

void PrintRenderHelp(std::ostream& out) {
  out << "usage: keldraw render SCRIPT [-o OUT] [--quiet]\n\n"
         "Runs the drawing script SCRIPT (- reads standard input). The images it saves are\n"
         "written when it has run to its end; with -o OUT every save goes to OUT instead,\n"
         "and a script that saves nothing has its current context written there. PNG for a\n"
         "name ending in .png, else BMP. A progress bar shows on a terminal unless --quiet.\n"
         "Exit status: 0 done, 1 a file could not be written, 2 an error in the script,\n"
         "130 interrupted by Ctrl-C (nothing is written).\n\n";
  PrintLanguage(out);
}

void PrintDemoHelp(std::ostream& out) {
  out << "usage: keldraw demo [-o OUT] [--quiet] [--script] [--shapes FILE]\n\n"
         "Renders the built-in gallery script, which shows every capability of the library,\n"
         "into OUT (default gallery.png). --script prints the script instead. The gallery's\n"
         "library shapes come from the shape library FILE, by default data/_default.shp of\n"
         "the source folder (found from the current directory or from build/<preset>/).\n";
}

void PrintInfoHelp(std::ostream& out) {
  out << "usage: keldraw info FILE\n\n"
         "Prints the kind of a BMP or PNG file and, as the library reads it, its type code,\n"
         "size, bit count, palette size and row order.\n";
}

struct RenderArgs {
  std::string script;
  std::string output;
  std::string shapes;
  bool quiet = false;
  bool printScript = false;
  bool help = false;
};

// Reads the options of render and demo; false with a message for anything unknown.
bool ReadOptions(const std::vector<std::string>& args, bool wantScript, RenderArgs* options,
                 std::string* message) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--quiet" || arg == "-q") {
      options->quiet = true;
    } else if (arg == "-o") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *message = "-o needs a file name";
        return false;
      }
      options->output = args[++i];
    } else if (!wantScript && arg == "--shapes") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *message = "--shapes needs a file name";
        return false;
      }
      options->shapes = args[++i];
    } else if (!wantScript && arg == "--script") {
      options->printScript = true;
    } else if (wantScript && options->script.empty() && (arg == "-" || arg[0] != '-')) {
      options->script = arg;
    } else {
      *message = "unexpected argument '" + arg + "'";
      return false;
    }
  }
  if (wantScript && options->script.empty() && !options->help) {
    *message = "no script given";
    return false;
  }
  return true;
}

bool ReadScriptText(const std::string& path, const Limits& limits, std::string* text,
                    std::string* message) {
  std::vector<BYTE> bytes;
  if (path == "-") {
    char buffer[65536];
    ssize_t got = 0;
    while ((got = read(0, buffer, sizeof buffer)) != 0) {
      if (got < 0) {
        *message = "cannot read standard input";
        return false;
      }
      text->append(buffer, static_cast<size_t>(got));
      if (static_cast<int64_t>(text->size()) > limits.maxFileBytes) {
        *message = "the script is larger than the host's limit";
        return false;
      }
    }
    return true;
  }
  if (!ReadFileBytes(path, limits.maxFileBytes, &bytes, message)) return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

// The gallery's library-shape pens need the shape library; the program looks for it in the
// source folder's data/ (from the current directory, then from beside the program in
// build/<preset>/) unless --shapes names it. A library loaded already stays.
void PreloadShapeLibrary(const std::string& explicitPath) {
  if (!PPen::m_oExtShape.IsEmpty()) return;
  std::vector<std::string> candidates;
  if (!explicitPath.empty()) {
    candidates.push_back(explicitPath);
  } else {
    candidates.push_back("data/_default.shp");
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
      std::string dir(self, static_cast<size_t>(n));
      dir = dir.substr(0, dir.rfind('/') + 1);
      candidates.push_back(dir + "../../data/_default.shp");
    }
  }
  const Limits limits;
  for (const std::string& path : candidates) {
    std::vector<BYTE> bytes;
    std::string message;
    PKel probe;
    ImageFileKind kind = ImageFileKind::kBmp;
    if (ReadFileBytes(path, limits.maxFileBytes, &bytes, &message) &&
        DecodeImage(bytes, limits, &probe, &kind, &message) && PPen::LoadShape(path.c_str())) {
      return;
    }
  }
}

int RunScript(const std::string& name, const std::string& text, const RenderArgs& options,
              std::ostream& out, std::ostream& err, const std::function<void()>& progressHook) {
  HostOptions host;
  host.report = &out;
  host.progressBar = !options.quiet && isatty(2) != 0;
  host.outputOverride = options.output;
  host.progressHook = progressHook;
  InterruptGuard guard;
  ClearInterrupt();
  Interpreter interpreter(host);
  const int status = interpreter.Run(name, text, err);
  ClearInterrupt();
  return status;
}

}  // namespace

int RunKeldraw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const std::function<void()>& progressHook) {
  if (args.empty()) {
    err << kUsage;
    return kExitScript;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << kUsage << "\n";
    PrintLanguage(out);
    return kExitOk;
  }
  std::string message;
  if (command == "render" || command == "demo") {
    const bool render = command == "render";
    RenderArgs options;
    if (!ReadOptions(args, render, &options, &message)) {
      err << "keldraw " << command << ": " << message << "\n" << kUsage;
      return kExitScript;
    }
    if (options.help) {
      render ? PrintRenderHelp(out) : PrintDemoHelp(out);
      return kExitOk;
    }
    if (!render) {
      if (options.printScript) {
        out << GalleryScript();
        return kExitOk;
      }
      if (options.output.empty()) options.output = "gallery.png";
      PreloadShapeLibrary(options.shapes);
      return RunScript("gallery", GalleryScript(), options, out, err, progressHook);
    }
    std::string text;
    if (!ReadScriptText(options.script, Limits(), &text, &message)) {
      err << "keldraw render: " << message << "\n";
      return kExitIo;
    }
    return RunScript(options.script == "-" ? "<stdin>" : options.script, text, options, out,
                     err, progressHook);
  }
  if (command == "info") {
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
      PrintInfoHelp(out);
      return kExitOk;
    }
    if (args.size() != 2) {
      err << "keldraw info: give one file\n" << kUsage;
      return kExitScript;
    }
    return PrintImageInfo(args[1], out, err);
  }
  err << "keldraw: unknown command '" << command << "'\n" << kUsage;
  return kExitScript;
}

}  // namespace kdhost
