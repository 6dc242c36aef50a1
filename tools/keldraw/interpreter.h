// The interpreter of drawing scripts: its state (named contexts, named drawing objects, the
// current context, the work done so far, the staged output files) and the services the
// command handlers share. A run reads and carries out its lines one at a time, in order;
// the first error ends it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/paint/gradient.h"
#include "keldraw/platform/types.h"
#include "command_table.h"
#include "confined_paths.h"
#include "limits.h"
#include "output_files.h"
#include "progress.h"
#include "script_reader.h"
#include "work_costs.h"

class PGDIObject;
class PPen;
class PBrush;
class PTexture;
class PShield;
class PFont;
class PPath;

namespace kdhost {

struct HostOptions {
  Limits limits;
  bool progressBar = false;            // draw a progress bar on standard error
  std::string outputOverride;          // when set, every saved image goes to this file
  bool fileAccess = true;              // false: nothing is read from or written to files
  std::string root;                    // when set, every path a script names must resolve
                                       // inside this folder (confined_paths.h)
  std::function<void()> progressHook;  // runs at every progress callback (tests)
  // Runs once the script has ended, before its files are put in place, and again before
  // each file is renamed over its destination (tests).
  std::function<void()> commitHook;
  std::ostream* report = nullptr;      // where measuretext writes (null: nowhere)
};

enum class ObjectKind { kPen, kBrush, kTexture, kShield };

class Interpreter {
 public:
  explicit Interpreter(HostOptions options);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs a script; errors are printed to err as "name:line: message". The exit status.
  int Run(const std::string& name, ScriptSource& source, std::ostream& err);
  int Run(const std::string& name, const std::string& text, std::ostream& err);

  // The context of that name, or null (tests look at the pixels after a run).
  PKelDraw* FindContext(const std::string& name) const;
  int64_t workDone() const { return m_llScriptWork; }
  // The files a run that returned 0 has written, in the order first saved, each once.
  const std::vector<std::string>& savedFiles() const { return m_aSavedFiles; }

  // ---- services for the command handlers; failures throw ScriptError -----------------
  const Limits& limits() const { return m_oOptions.limits; }
  const HostOptions& options() const { return m_oOptions; }

  // The current context; Current() insists that it holds an image.
  PKelDraw& Current();
  PKelDraw& CurrentContext() { return *m_poCurrent; }
  const std::string& currentName() const { return m_sCurrent; }
  void UseContext(const std::string& name);
  // Names of contexts and objects: letters, digits, _ - and ., up to 64, not a number, not
  // "none".
  void CheckName(const Args& args, const std::string& name) const;
  // The context named by argument i (which must hold an image), or null for "none".
  PKelDraw& ContextArg(const Args& args, size_t i);
  PKelDraw* ContextOrNone(const Args& args, size_t i);

  // Drawing objects by name: the object named by argument i (null for "none" where
  // allowed), and the same made by create() when the name is new.
  PGDIObject* ObjectArg(const Args& args, size_t i, ObjectKind kind, bool allowNone);
  PGDIObject* AnyObjectArg(const Args& args, size_t i, ObjectKind* kind);
  PGDIObject& MakeObject(const Args& args, size_t i, ObjectKind kind, PGDIObject* (*create)());

  // A copy of the image of the context named by argument i, for an object that takes it
  // over (null for "none"); charged as an image made.
  PKel* CopyOfContext(const Args& args, size_t i);
  // The library refuses an object bound to another bit depth, leaving the slot empty.
  void CheckSelected(const Args& args, PKelDraw& dc, PGDIObject* object);
  // The current context's pen and brush; an error without one.
  PPen& SelectedPen(const Args& args);
  PBrush& SelectedBrush(const Args& args);

  // Colours: for pens and brushes (the context's GetColorRef) and as the image's own pixel
  // value (for clear and setpixel, blue first in 24- and 32-bit images, type 10 premultiplied).
  int64_t ObjectColour(const Args& args, size_t i);
  uint64_t PixelValue(const Args& args, size_t i);

  // Limits: an image about to be made, and work about to be done by one command.
  void ChargeImage(const Args& args, int64_t width, int64_t height);
  // Work in the units of work_costs.h.
  void ChargeWork(const Args& args, double work, double stamps = 0.0);
  // A fill of the rectangle: its area and its rows, clipped to the image unless it
  // repeats; its width is a row span and must stay within the span limit. AreaWork gives
  // the work without charging it.
  void ChargeArea(const Args& args, RECT r, double rowCost = cost::kSpanRow);
  double AreaWork(const Args& args, RECT r, double rowCost = cost::kSpanRow);
  // A pen path of the given length (in the context's coordinates) made of `segments` lines.
  void ChargePenPath(const Args& args, const PPen& pen, double length, size_t segments);

  // Fonts by name, apart from the drawing objects (commands_text.cpp); gradients likewise
  // (commands_paint.cpp).
  std::map<std::string, std::shared_ptr<PFont>>& fonts() { return m_aFonts; }
  std::map<std::string, std::unique_ptr<PGradient>>& gradients() { return m_aGradients; }
  // Paths by name, with the points they may hold at most (commands_paths.cpp).
  struct NamedPath {
    std::shared_ptr<PPath> path;
    int64_t points = 0;
  };
  std::map<std::string, NamedPath>& paths() { return m_aPaths; }
  int64_t& pathPoints() { return m_llPathPoints; }

  // Files a script names. The path to open to read the file of argument i, and the check
  // of a path to write: an error when file access is off or the path leaves the --root
  // folder.
  std::string ReadPath(const Args& args, size_t i);
  void CheckWritePath(const Args& args, const std::string& path);
  // The bytes of the file, charged costPerByte units of work a byte.
  void ReadFile(const Args& args, const std::string& path, double costPerByte,
                std::vector<BYTE>* bytes);
  // Memory a font or an opened image keeps of a file, within the run's limit.
  void ChargeFileMemory(const Args& args, int64_t bytes);

  // Image files.
  void LoadImage(const Args& args, size_t i, PKel* image);
  void SaveImage(const Args& args, size_t i, const PKel& image);

  // Before a context's image changes size or format: everything selected into it is
  // unselected, and it stops being any context's mask.
  void DropSelections(PKelDraw& dc);

  // Progress around one library operation; End() throws when Ctrl-C stopped it.
  KdProgressProc BeginProgress(const char* label);
  void EndProgress();

  [[noreturn]] void Fail(const Args& args, const std::string& message) const;

 protected:
  void xRunLine(const ScriptLine& line);
  // Puts the staged files in place at the end of a run; the exit status.
  int xCommit(const std::string& name, std::ostream& err);
  // Discards what was staged and reports the interruption; its exit status.
  int xInterrupted(const std::string& name, std::ostream& err);
  void xReleaseAll();

  struct Object {
    ObjectKind kind;
    std::unique_ptr<PGDIObject> object;
  };

  HostOptions m_oOptions;
  std::map<std::string, std::unique_ptr<PKelDraw>> m_aContexts;
  std::map<std::string, Object> m_aObjects;
  std::map<std::string, std::shared_ptr<PFont>> m_aFonts;
  std::map<std::string, std::unique_ptr<PGradient>> m_aGradients;
  std::map<std::string, NamedPath> m_aPaths;
  int64_t m_llPathPoints = 0;  // of all paths
  PKelDraw* m_poCurrent = nullptr;
  std::string m_sCurrent;
  int64_t m_llPixelsMade = 0;
  int64_t m_llScriptWork = 0;
  int64_t m_llFileMemory = 0;  // bytes fonts and opened images have taken of files
  ConfinedPaths m_oPaths;
  std::string m_sRootError;  // why the --root folder cannot be used
  int32_t m_nSaves = 0;
  std::vector<std::string> m_aSavedFiles;
  StagedOutputs m_oOutputs;
  ProgressReporter m_oProgress;
};

}  // namespace kdhost
