/*
 * Runs one keldraw command from its words and returns the exit status. RunKeldraw picks the
 * command; render and demo share ReadOptions, RenderArgs and RunScript and differ in the script's
 * source: a descriptor from OpenScript, or the built-in gallery text. Demo has to fill the shape
 * library in PPen's static members before its script runs, and that library stays for later calls
 * in the same process. RunScript turns the options into host settings and hands the source to an
 * Interpreter. The option, script and shape helpers report failure through a message string, which
 * RunKeldraw prints behind the command's name.
 */
#include "cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <iomanip>

#include "keldraw/module/module.h"
#include "keldraw/module/version.h"
#include "keldraw/objects/pen.h"
#include "command_table.h"
#include "image_files.h"
#include "interpreter.h"
#include "progress.h"
#include "script_error.h"

namespace kdhost {
namespace {

constexpr const char* kUsage =
    "usage: keldraw render SCRIPT [-o OUT] [--quiet] [--root DIR] [--max-pixels N]\n"
    "                                                   run a drawing script\n"
    "       keldraw demo [-o OUT] [--quiet] [--script] [--shapes FILE]\n"
    "                                                   render the built-in gallery\n"
    "       keldraw info FILE                           describe a BMP, PNG or JPEG file\n"
    "       keldraw COMMAND --help                      help on one of them\n"
    "       keldraw --version                           the program's and library's version\n";

// The largest --max-pixels: an image no larger a side than the host allows, and the run's
// images together (four times one, up to 8 bytes a pixel) within the physical memory.
int64_t MaxPixelsByMemory() {
  const Limits limits;
  const int64_t side = limits.maxSide;
  const long pages = sysconf(_SC_PHYS_PAGES), pageBytes = sysconf(_SC_PAGESIZE);
  // Widened before the multiplication, so that the product cannot overflow where long has 32 bits.
  // If either query fails, memory counts as 0 and the default limit is the result.
  const int64_t memory = pages > 0 && pageBytes > 0 ? int64_t{pages} * pageBytes : 0;
  // 32 is four images times 8 bytes. With 8 GiB, 8589934592 / 32 = 268435456 pixels, a 16384 by
  // 16384 image, then capped by side * side. The outer max keeps the result from falling below the
  // default limit, however little memory there is.
  return std::max(limits.maxPixels, std::min(side * side, memory / 32));
}

// The commands come from CommandTable and the figures from a default Limits, so the help follows
// both when they change. No options reach this function: the limits shown are those without
// --max-pixels.
void PrintLanguage(std::ostream& out) {
  const Limits limits;
  out << "The script language: one command a line, words separated by blanks, \"quotes\"\n"
         "around a word with blanks. A # at the start of a line, or standing alone as a word,\n"
         "starts a comment. Numbers are decimal. A colour is #rrggbb, or #rrggbbaa with\n"
         "alpha (converted to the current context's pixel format), or a raw pixel value. Commands\n"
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
      << " units of work a command,\n"
      << limits.maxScriptWork << " units of work and " << limits.maxOutputs
      << " saved files a run, files read up to " << limits.maxFileBytes << " bytes.\n"
      << "The full reference is docs/script.md.\n";
}

void PrintRenderHelp(std::ostream& out) {
  out << "usage: keldraw render SCRIPT [-o OUT] [--quiet] [--root DIR] [--max-pixels N]\n\n"
         "Runs the drawing script SCRIPT (- reads standard input). The images it saves are\n"
         "written when it has run to its end; with -o OUT every save goes to OUT instead,\n"
         "and a script that saves nothing has its current context written there. The file's\n"
         "format follows its extension: .bmp, .png, .jpg or .jpeg (JPEG at quality 90).\n"
         "A progress bar shows on a terminal unless --quiet. With --root DIR every file the\n"
         "script names must resolve, after symbolic links, inside the folder DIR. With\n"
         "--max-pixels N an image may have up to N pixels (at most "
      << MaxPixelsByMemory()
      << " on this machine),\nand the run's pixels and work limits grow in proportion.\n"
         "Exit status: 0 done, 1 a file could not be written, 2 an error in the script or a\n"
         "file that cannot be read, 128 + N stopped by signal N: 130 Ctrl-C, 143 SIGTERM,\n"
         "129 SIGHUP (nothing is written; a signal while the saved files are renamed into\n"
         "place lets the renames finish, and the status is 0).\n\n";
  PrintLanguage(out);
}

void PrintDemoHelp(std::ostream& out) {
  out << "usage: keldraw demo [-o OUT] [--quiet] [--script] [--shapes FILE]\n\n"
         "Renders the built-in gallery script, which shows every capability of the library,\n"
         "into OUT (default gallery.png). --script prints the script instead. The gallery's\n"
         "library shapes come from the shape library FILE, by default the program's built-in\n"
         "copy of data/_default.shp.\n";
}

void PrintInfoHelp(std::ostream& out) {
  out << "usage: keldraw info FILE\n\n"
         "Prints the kind of a BMP, PNG or JPEG file and, as the library reads it, its type\n"
         "code, size, bit count, palette size and row order.\n";
}

// Filled by ReadOptions for both commands. Only render sets script, root and maxPixels, only demo
// sets shapes and printScript; the other command leaves them at their defaults, which count as not
// given.
struct RenderArgs {
  std::string script;
  std::string output;
  std::string shapes;
  std::string root;
  int64_t maxPixels = 0;  // 0: the default limit
  bool quiet = false;
  bool printScript = false;
  bool help = false;
};

// Reads the options of render and demo; false with a message for anything unknown.
bool ReadOptions(const std::vector<std::string>& args, bool wantScript, RenderArgs* options,
                 std::string* message) {
  // args[0] is the command itself. A repeated option overwrites its earlier value, and --help does
  // not end the loop, so a wrong word after it is still refused.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--quiet" || arg == "-q") {
      options->quiet = true;
    } else if (arg == "-o") {
      // The next word is the value whatever it starts with, and the ++i below steps over it so
      // that the loop does not read it again as an option. An empty value is refused because an
      // empty output means that no -o was given.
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
    } else if (wantScript && arg == "--root") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *message = "--root needs a folder";
        return false;
      }
      options->root = args[++i];
    } else if (wantScript && arg == "--max-pixels") {
      const int64_t most = MaxPixelsByMemory();
      // The first test guards the reads of args[i + 1]. ParseInteger writes straight into the
      // options, so maxPixels may hold a refused number; the caller drops the options on failure.
      // The lower bound of 1 keeps 0 free to mean the default.
      if (i + 1 >= args.size() || !ParseInteger(args[i + 1], &options->maxPixels) ||
          options->maxPixels < 1 || options->maxPixels > most) {
        *message = "--max-pixels needs a number of pixels, 1.." + std::to_string(most) +
                   " (bounded by the machine's memory)";
        return false;
      }
      ++i;
    } else if (!wantScript && arg == "--script") {
      options->printScript = true;
    } else if (wantScript && options->script.empty() && (arg == "-" || arg[0] != '-')) {
      // Only the first such word is the script; a second one falls to the error below. An empty
      // word gets here too, as its arg[0] is the terminating null, but it leaves script empty and
      // so does not count as a name.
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

// Opens a script file for reading: a regular file, or standard input for "-". The
// descriptor, or -1 with a message.
int OpenScript(const std::string& path, std::string* message) {
  // Standard input skips the checks below, so a pipe or a terminal is accepted here, while a named
  // pipe is refused.
  if (path == "-") return 0;
  // Non-blocking, so that naming a pipe cannot hang the run before fstat refuses it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *message = "cannot read '" + path + "': " + std::strerror(errno);
    return -1;
  }
  struct stat info {};
  // A directory can be opened read-only, so the kind needs its own check. Asking the descriptor
  // rather than the path ensures that the file checked is the one read later. info is looked at
  // only when fstat has filled it.
  const char* fault = fstat(fd, &info) != 0 ? std::strerror(errno)
                      : S_ISDIR(info.st_mode) ? "it is a directory"
                      : !S_ISREG(info.st_mode) ? "not a regular file"
                                               : nullptr;
  if (fault != nullptr) {
    *message = "cannot read '" + path + "': " + fault;
    close(fd);
    return -1;
  }
  return fd;
}

// Loads the built-in copy of data/_default.shp the way PPen::LoadShape loads a file.
bool LoadBuiltInShapeLibrary(std::string* message) {
  size_t size = 0;
  const unsigned char* bytes = DefaultShapeLibrary(&size);
  PKel& shapes = PPen::m_oExtShape;
  if (shapes.OpenDIBImageFromMemory(bytes, size) == 0) {
    *message = "the built-in shape library could not be loaded";
    return false;
  }
  // The shapes are squares side by side, so the bitmap's height is a shape's side and width /
  // height their number: 768 by 64 pixels gives 12 shapes. The height is stored first because the
  // next line divides by it.
  PPen::m_lShapeHeight = shapes.GetImageHeight();
  PPen::m_lMaxShape = shapes.GetImageWidth() / PPen::m_lShapeHeight;
  shapes.EnableUndo(0);
  return true;
}

// The gallery's library-shape pens need the shape library: the file of --shapes, else the
// copy of data/_default.shp built into the program. A library loaded already stays. false
// with a message when the file is no shape library.
bool PreloadShapeLibrary(const std::string& explicitPath, std::string* message) {
  if (!PPen::m_oExtShape.IsEmpty()) return true;
  if (explicitPath.empty()) return LoadBuiltInShapeLibrary(message);
  const Limits limits;
  std::vector<BYTE> bytes;
  PKel probe;
  ImageFileKind kind = ImageFileKind::kBmp;
  // The file is first decoded into a throwaway image under the host's limits; only if that works
  // does PPen::LoadShape get the path. Changing the order of the && terms would let an unchecked
  // file reach the shared library.
  if (ReadFileBytes(explicitPath, limits.maxFileBytes, &bytes, message) &&
      DecodeImage(bytes, limits, &probe, &kind, message) && PPen::LoadShape(explicitPath.c_str())) {
    return true;
  }
  *message = "'" + explicitPath + "' is not a shape library: " + *message;
  return false;
}

// Runs the script text, or the script read from the descriptor when text is null.
int RunScript(const std::string& name, const std::string* text, int fd, const RenderArgs& options,
              std::ostream& out, std::ostream& err, const std::function<void()>& progressHook) {
  HostOptions host;
  host.report = &out;
  // The bar depends on descriptor 2 being a terminal, whatever stream the caller passed as err.
  host.progressBar = !options.quiet && isatty(2) != 0;
  host.outputOverride = options.output;
  host.progressHook = progressHook;
  host.root = options.root;
  // Has to come before the interpreter is built from host and before the source takes its byte
  // limit from host.limits.
  if (options.maxPixels > 0) host.limits = host.limits.WithMaxPixels(options.maxPixels);
  // The guard is up before the first read, so a signal while a script is read from a
  // pipe ends the run like one while it draws.
  InterruptGuard guard;
  // Drops a request left from before this run, so that it cannot end this script. The call after
  // Run does the same for the next run, once the status is held.
  ClearInterrupt();
  Interpreter interpreter(host);
  // text points at the caller's string, which must live until Run returns; fd is not used then. A
  // descriptor's source also gets InterruptRequested, so that a signal can end the reading.
  ScriptSource source = text != nullptr ? ScriptSource(*text)
                                        : ScriptSource(fd, host.limits.maxFileBytes, InterruptRequested);
  const int status = interpreter.Run(name, source, err);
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
  if (command == "--version") {
    // BMP is named unconditionally, PNG and JPEG only when KdHaveImageFormat reports them.
    out << "keldraw " << KD_VERSION_STRING << " (library " << KdGetVersion() << "; image files BMP"
        << (KdHaveImageFormat(KD_FILE_PNG) ? ", PNG" : "")
        << (KdHaveImageFormat(KD_FILE_JPEG) ? ", JPEG" : "") << ")\n";
    return kExitOk;
  }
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
    // Help wins over the other options and is answered before any file is opened or library
    // loaded.
    if (options.help) {
      render ? PrintRenderHelp(out) : PrintDemoHelp(out);
      return kExitOk;
    }
    if (!render) {
      // Comes before the shape library is loaded, so the script can be printed even when the
      // --shapes file is unusable.
      if (options.printScript) {
        out << GalleryScript();
        return kExitOk;
      }
      if (options.output.empty()) options.output = "gallery.png";
      if (!PreloadShapeLibrary(options.shapes, &message)) {
        err << "keldraw demo: " << message << "\n";
        // A shape library that fails ends with kExitIo, whereas a render script that cannot be
        // opened ends with kExitScript.
        return kExitIo;
      }
      const std::string gallery = GalleryScript();
      return RunScript("gallery", &gallery, -1, options, out, err, progressHook);
    }
    const int fd = OpenScript(options.script, &message);
    if (fd < 0) {
      err << "keldraw render: " << message << "\n";
      return kExitScript;
    }
    const int status = RunScript(options.script == "-" ? "<stdin>" : options.script, nullptr, fd,
                                 options, out, err, progressHook);
    // The descriptor from OpenScript belongs to this function and is closed once the run is over.
    // 0 is the process's own standard input and stays open.
    if (fd != 0) close(fd);
    return status;
  }
  if (command == "info") {
    // Help is recognised only as the single word after info; beside a file name it makes three
    // words and is a usage error.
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
