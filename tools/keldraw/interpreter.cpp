/*
 * Carries out a drawing script line by line and writes its images only if the whole script
 * succeeds. Run reads a line, xRunLine finds and parses the command, and its handler calls back
 * into the services here to look up contexts and objects, charge work and load or save images.
 * Failures travel as ScriptError up to Run, which discards the staged files and prints the line
 * number. Saved images are staged in m_oOutputs, and xCommit puts them in place at the end.
 * Running totals of pixels, work and file memory bound what a run may use.
 */
#include "interpreter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "keldraw/objects/gdi_object.h"
#include "keldraw/objects/pen.h"
#include "image_files.h"
#include "script_error.h"
#include "script_host.h"

namespace kdhost {
namespace {

// The constructor makes this context, so a script can draw without naming one first.
constexpr const char* kMainContext = "main";
constexpr size_t kMaxNameLength = 64;

// Gives the word used in error messages; the return after the switch covers a value that is none
// of the enumerators.
const char* KindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::kPen:
      return "pen";
    case ObjectKind::kBrush:
      return "brush";
    case ObjectKind::kTexture:
      return "texture";
    case ObjectKind::kShield:
      return "shield";
  }
  return "object";
}

}  // namespace

// The progress reporter reads m_oOptions, which therefore has to stay declared before it in the
// class. A root folder that cannot be used does not throw here: its message is kept in
// m_sRootError and Run refuses to start with it.
Interpreter::Interpreter(HostOptions options)
    : m_oOptions(std::move(options)), m_oProgress(m_oOptions.progressBar, m_oOptions.progressHook) {
  m_oPaths.SetRoot(m_oOptions.root, &m_sRootError);
  UseContext(kMainContext);
}

Interpreter::~Interpreter() { xReleaseAll(); }

// Objects are owned by m_aObjects and contexts by m_aContexts, while the selections between them
// are plain pointers. Fonts, gradients and paths are left to their members' own destructors.
void Interpreter::xReleaseAll() {
  // Selections first, so that no object or context is destroyed while another refers to it.
  for (auto& entry : m_aContexts) {
    PKelDraw& dc = *entry.second;
    dc.SelectTexture(nullptr);
    dc.SelectShield(nullptr);
    dc.SelectPen(nullptr);
    dc.SelectBrush(nullptr);
    dc.SelectMask(nullptr);
  }
  m_aObjects.clear();
  m_aContexts.clear();
  m_poCurrent = nullptr;
}

// Wraps the text in a source so that both forms share the one loop below.
int Interpreter::Run(const std::string& name, const std::string& text, std::ostream& err) {
  ScriptSource source(text);
  return Run(name, source, err);
}

// Returns kExitOk only when the files are in place. An error in a line, in reading or in a
// container ends the loop at once, and what was staged so far is thrown away.
int Interpreter::Run(const std::string& name, ScriptSource& source, std::ostream& err) {
  if (!m_sRootError.empty()) {
    err << name << ": " << m_sRootError << "\n";
    return kExitScript;
  }
  // Declared outside the try so that the catch blocks can still name the line that failed.
  ScriptLine line;
  ReadError readError;
  for (;;) {
    // Cleared before reading, so that empty words in a catch block mean the failure came while
    // reading, not while running a command.
    line.words.clear();
    try {
      // Checked before each line, which lets an interrupt stop a long script of quick commands
      // that report no progress.
      if (InterruptRequested()) throw ScriptError("interrupted", InterruptStatus());
      if (!source.Next(&line, &readError)) {
        // Next returns false both at the end and on a read error; only the empty message tells the
        // end.
        if (readError.message.empty()) break;
        line.number = readError.line;
        throw ScriptError(readError.message,
                          readError.interrupted ? InterruptStatus() : kExitScript);
      }
      xRunLine(line);
    } catch (const ScriptError& error) {
      m_oProgress.End();
      m_oOutputs.DiscardAll();
      // An interrupt wins over the error that was caught, since the error may be just its
      // consequence.
      if (InterruptRequested()) {
        err << name << ":" << line.number << ": interrupted; nothing was written\n";
        return InterruptStatus();
      }
      err << name << ":" << line.number << ": " << error.what() << "\n";
      return error.status();
    } catch (const std::exception& error) {
      // The host's own containers: out of memory, in practice.
      m_oProgress.End();
      m_oOutputs.DiscardAll();
      const bool memory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
      // No command was reached, so the number comes from the reader's record instead of the line.
      if (line.words.empty()) line.number = readError.line;
      err << name << ":" << line.number << ": "
          << (line.words.empty() ? "" : line.words[0] + ": ") << (memory ? "out of memory" : error.what()) << "\n";
      return kExitScript;
    }
  }
  // Catches a signal that arrived during the last command, after the loop's own check.
  if (InterruptRequested()) return xInterrupted(name, err);
  std::string message;
  // SaveImage counts its saves even with file access off, so this asks whether the script saved at
  // all, not whether a file exists. With an output override and no save, the current context's
  // image becomes the output.
  if (m_nSaves == 0) {
    if (m_oOptions.outputOverride.empty()) {
      err << name << ": the script saves no image (add savedibimage, or give -o)\n";
      return kExitScript;
    }
    std::vector<BYTE> bytes;
    if (!EncodeImage(*m_poCurrent, KindForPath(m_oOptions.outputOverride), &bytes, &message)) {
      err << name << ": context " << m_sCurrent << ": " << message << "\n";
      return kExitScript;
    }
    // With file access off the image has still been encoded, so an encoding error shows, but
    // nothing is staged.
    if (m_oOptions.fileAccess) {
      if (!m_oOutputs.Stage(m_oOptions.outputOverride, bytes, &message)) {
        err << name << ": " << message << "\n";
        return kExitIo;
      }
      m_aSavedFiles.push_back(m_oOptions.outputOverride);
    }
  }
  return xCommit(name, err);
}

int Interpreter::xInterrupted(const std::string& name, std::ostream& err) {
  m_oOutputs.DiscardAll();
  err << name << ": interrupted; nothing was written\n";
  return InterruptStatus();
}

// Works in two steps, naming all files and then renaming them, with an interrupt check between
// them as the last point where the run can be abandoned.
int Interpreter::xCommit(const std::string& name, std::ostream& err) {
  if (m_oOptions.commitHook) m_oOptions.commitHook();
  std::string message;
  // An interrupt skips NameAll and counts as named, so that control reaches the interrupt check
  // below instead of printing an empty message.
  const bool named = InterruptRequested() || m_oOutputs.NameAll(&message);
  if (!named) {
    err << name << ": " << message << "\n";
    return kExitIo;
  }
  // Up to the first rename nothing has been replaced, so a signal still stops the run.
  if (InterruptRequested()) return xInterrupted(name, err);
  // From the first rename on, the rest (a system call a file) go ahead, so that the saved
  // files land together; a signal among them changes nothing but a note.
  if (!m_oOutputs.CommitAll(&message, m_oOptions.commitHook)) {
    err << name << ": " << message << "\n";
    return kExitIo;
  }
  // The status stays kExitOk because the files are complete. The exit status of an interrupt is
  // 128 plus the signal number, so 130 is reported as signal 2.
  if (InterruptRequested()) {
    err << name << ": signal " << InterruptStatus() - 128
        << " arrived while the saved files were put in place; all of them were written\n";
  }
  return kExitOk;
}

// Needs a line with at least one word. Parsing and the basic charge stand outside the try, so the
// prefix is added only to errors of the handler.
void Interpreter::xRunLine(const ScriptLine& line) {
  const ParsedCommand* command = FindCommand(line.words[0]);
  if (command == nullptr) {
    const std::string& word = line.words[0];
    throw ScriptError("unknown command '" + (word.size() > 40 ? word.substr(0, 40) + "..." : word) +
                      "' (keldraw render --help lists the commands)");
  }
  const Args args = ParseArgs(*command, line.words, m_oOptions.limits);
  // Every command costs a little, so that a script of millions of cheap lines ends too.
  ChargeWork(args, cost::kCommand);
  try {
    command->command->handler(*this, args);
  } catch (const ScriptError& error) {
    // Every message names its command; the shared services may not have.
    const std::string prefix = std::string(args.command()) + ": ";
    // Matches only at the start of the message; a bare throw passes the same error on unchanged.
    if (std::string(error.what()).rfind(prefix, 0) == 0) throw;
    // The status is carried over, so that a kExitIo from SaveImage does not turn into a script
    // error.
    throw ScriptError(prefix + error.what(), error.status());
  }
}

// Also returns contexts that hold no image yet; the map keeps the ownership.
PKelDraw* Interpreter::FindContext(const std::string& name) const {
  const auto found = m_aContexts.find(name);
  return found == m_aContexts.end() ? nullptr : found->second.get();
}

// Leaves the status at ScriptError's default; a service that needs another, as SaveImage does for
// kExitIo, throws for itself.
void Interpreter::Fail(const Args& args, const std::string& message) const {
  throw ScriptError(std::string(args.command()) + ": " + message);
}

// "none" is reserved because ContextOrNone and ObjectArg read it as no object. A leading digit is
// refused whatever follows, so 2pens fails as well as 2. The test for an empty name comes first
// because name[0] is read after it.
void Interpreter::CheckName(const Args& args, const std::string& name) const {
  bool ok = !name.empty() && name.size() <= kMaxNameLength && name != "none" &&
            !(name[0] >= '0' && name[0] <= '9');
  // Explicit ranges keep the result independent of the locale and refuse bytes outside ASCII.
  for (const char c : name) {
    ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-' || c == '.');
  }
  if (!ok) {
    Fail(args, "'" + name.substr(0, kMaxNameLength) +
                   "' is not a usable name (letters, digits, _ - and ., up to 64, not a number "
                   "and not 'none')");
  }
}

// m_poCurrent is set from construction on, so only the image can be lacking. Commands that give a
// context its first image have to use CurrentContext() instead.
PKelDraw& Interpreter::Current() {
  if (m_poCurrent->IsEmpty()) {
    throw ScriptError("context " + m_sCurrent +
                      " holds no image yet (use createimage or opendibimage first)");
  }
  return *m_poCurrent;
}

// Creates the context on first use, without an image. It does not check the name; a caller passing
// a script's word has to call CheckName first.
void Interpreter::UseContext(const std::string& name) {
  auto found = m_aContexts.find(name);
  if (found == m_aContexts.end()) {
    // Contexts and objects share one limit, tested before the insertion: with a limit of 100, the
    // 100th is made and the 101st refused.
    if (m_aContexts.size() + m_aObjects.size() >= static_cast<size_t>(limits().maxObjects)) {
      throw ScriptError("too many contexts and objects (the host's limit is " +
                        std::to_string(limits().maxObjects) + ")");
    }
    found = m_aContexts.emplace(name, std::make_unique<PKelDraw>()).first;
  }
  m_poCurrent = found->second.get();
  m_sCurrent = name;
}

// Null means exactly that the script wrote "none"; an unknown name and a context without an image
// are both errors.
PKelDraw* Interpreter::ContextOrNone(const Args& args, size_t i) {
  const std::string& name = args.text(i);
  if (name == "none") return nullptr;
  PKelDraw* dc = FindContext(name);
  if (dc == nullptr) Fail(args, "there is no context named '" + name.substr(0, 64) + "'");
  if (dc->IsEmpty()) Fail(args, "context " + name + " holds no image");
  return dc;
}

PKelDraw& Interpreter::ContextArg(const Args& args, size_t i) {
  PKelDraw* dc = ContextOrNone(args, i);
  if (dc == nullptr) Fail(args, "a context is needed here, not 'none'");
  return *dc;
}

// Returns the base type, so the kind check is what lets a caller cast the result. The object stays
// owned by m_aObjects. Where "none" is not allowed it fails as an unknown name, since CheckName
// keeps objects from being called that.
PGDIObject* Interpreter::ObjectArg(const Args& args, size_t i, ObjectKind kind, bool allowNone) {
  const std::string& name = args.text(i);
  if (allowNone && name == "none") return nullptr;
  const auto found = m_aObjects.find(name);
  if (found == m_aObjects.end()) {
    Fail(args,
         std::string("there is no ") + KindName(kind) + " named '" + name.substr(0, 64) + "'");
  }
  if (found->second.kind != kind) {
    Fail(args, name + " is a " + KindName(found->second.kind) + ", not a " + KindName(kind));
  }
  return found->second.object.get();
}

PGDIObject* Interpreter::AnyObjectArg(const Args& args, size_t i, ObjectKind* kind) {
  const auto found = m_aObjects.find(args.text(i));
  if (found == m_aObjects.end()) {
    Fail(args, "there is no object named '" + args.text(i).substr(0, 64) + "'");
  }
  *kind = found->second.kind;
  return found->second.object.get();
}

// A name already in use for the same kind gives back the existing object, so contexts that have it
// selected keep a valid pointer. create() runs only after the name and the limit have passed.
PGDIObject& Interpreter::MakeObject(const Args& args, size_t i, ObjectKind kind,
                                    PGDIObject* (*create)()) {
  const std::string& name = args.text(i);
  CheckName(args, name);
  const auto found = m_aObjects.find(name);
  if (found != m_aObjects.end()) {
    if (found->second.kind != kind) {
      Fail(args, name + " is already a " + std::string(KindName(found->second.kind)));
    }
    return *found->second.object;
  }
  if (m_aContexts.size() + m_aObjects.size() >= static_cast<size_t>(limits().maxObjects)) {
    Fail(args, "too many contexts and objects (the host's limit is " +
                   std::to_string(limits().maxObjects) + ")");
  }
  // The new object is owned before the insertion, so it is freed if emplace throws.
  Object object{kind, std::unique_ptr<PGDIObject>(create())};
  return *m_aObjects.emplace(name, std::move(object)).first->second.object;
}

// The pixels are charged before the copy is allocated. The caller takes ownership of the returned
// pointer; until then the unique_ptr frees the copy if Fail throws.
PKel* Interpreter::CopyOfContext(const Args& args, size_t i) {
  PKelDraw* source = ContextOrNone(args, i);
  if (source == nullptr) return nullptr;
  ChargeImage(args, source->GetImageWidth(), source->GetImageHeight());
  auto copy = std::make_unique<PKel>();
  if (!copy->CopyImage(source)) Fail(args, "out of memory for a copy of context " + args.text(i));
  return copy.release();
}

// Call it after the selection: a refusal shows only in the object not being selected. Null,
// meaning "none", passes.
void Interpreter::CheckSelected(const Args& args, PKelDraw& dc, PGDIObject* object) {
  if (object != nullptr && !dc.IsSelect(object)) {
    Fail(args, "the library refused " + args.text(0) +
                   " here (selected into a context of another bit depth, or an image of "
                   "another bit depth)");
  }
}

// Goes through Current(), so a context without an image is reported before a missing pen.
PPen& Interpreter::SelectedPen(const Args& args) {
  PPen* pen = Current().GetPen();
  if (pen == nullptr) Fail(args, ReasonText(Reason::kNoPen));
  return *pen;
}

PBrush& Interpreter::SelectedBrush(const Args& args) {
  PBrush* brush = Current().GetBrush();
  if (brush == nullptr) Fail(args, ReasonText(Reason::kNoBrush));
  return *brush;
}

void Interpreter::ChargeArea(const Args& args, RECT r, double rowCost) {
  ChargeWork(args, AreaWork(args, r, rowCost));
}

// Gives pixels plus a cost for each row. On a 100 x 100 image without repeat, the rectangle (-10,
// -10, 30, 20) is clipped to 30 x 20 and gives 600 + 20 * rowCost; with repeat it stays 40 x 30
// and gives 1200 + 30 * rowCost.
double Interpreter::AreaWork(const Args& args, RECT r, double rowCost) {
  PKelDraw& dc = Current();
  if (!dc.IsEnableRepeat()) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, dc.GetImageWidth());
    r.bottom = std::min<LONG>(r.bottom, dc.GetImageHeight());
  }
  // Subtracted as doubles, because the sides of an unclipped rectangle can lie further apart than
  // a LONG holds.
  const double w = static_cast<double>(r.right) - r.left;
  const double h = static_cast<double>(r.bottom) - r.top;
  // A rectangle wholly outside the image comes out of the clipping with a negative side.
  if (w <= 0 || h <= 0) return 0;
  if (w > limits().maxSpan) {
    Fail(args, "a span of " + std::to_string(static_cast<int64_t>(w)) +
                   " pixels exceeds the host's limit of " + std::to_string(limits().maxSpan));
  }
  return w * h + h * rowCost;
}

void Interpreter::ChargePenPath(const Args& args, const PPen& pen, double length, size_t segments) {
  // A stamp every twentieth of the pen size (the pen's step), each pen size squared pixels.
  const double size = pen.GetPenSize() > 0 ? pen.GetPenSize() : 1;
  // With size 10 and step 0.05, a path of length 100 in 4 segments makes 100 / 0.5 + 4 = 204
  // stamps. The segments are added so that very short lines still cost a stamp each.
  const double stamps = length / (size * pen.GetStep()) + static_cast<double>(segments);
  ChargeWork(args, stamps * (size * size + cost::kStamp), stamps);
}

// An rgb colour is translated for the current image and so needs one; a plain number goes through
// unchanged, even in an empty context.
int64_t Interpreter::ObjectColour(const Args& args, size_t i) {
  const ArgValue& value = args.value(i);
  return value.rgb ? Current().GetColorRef(value.number) : value.number;
}

// A plain number is taken as the pixel value itself; an rgb colour is converted to the layout of
// the current image's type.
uint64_t Interpreter::PixelValue(const Args& args, size_t i) {
  const ArgValue& value = args.value(i);
  PKelDraw& dc = Current();
  if (!value.rgb) return static_cast<uint64_t>(value.number);
  const uint64_t pixel = static_cast<uint64_t>(KdOpaqueColour(dc.GetColorRef(value.number)));
  const int32_t type = dc.GetImageType();
  if (type == KD_TYPE_RGB24 || type == KD_TYPE_RGB32 || type == KD_TYPE_RGBA32) {
    // Pixel values of these formats hold blue in the low byte; type 10 premultiplied, with
    // its alpha in the fourth.
    const uint64_t bgr = (pixel & 0xFF00) | ((pixel & 0xFF) << 16) | ((pixel >> 16) & 0xFF);
    if (type != KD_TYPE_RGBA32) return bgr;
    // Taken from the argument's own number, since pixel has already been through KdOpaqueColour.
    const uint32_t alpha = KdAlphaOfColour(value.number);
    uint64_t out = uint64_t{alpha} << 24;
    // Computes channel * alpha / 255 rounded to the nearest: with alpha 128, 200 becomes 51455 /
    // 510 = 100 and 201 becomes 51711 / 510 = 101, where plain truncation would give 100 for both.
    for (int k = 0; k < 3; ++k)
      out |= uint64_t{(((bgr >> (8 * k)) & 0xFF) * alpha * 2 + 255) / 510} << (8 * k);
    return out;
  }
  return pixel;
}

// The sides are checked before they are multiplied, so the product is formed only from sides
// within maxSide. The total grows only when all checks have passed.
void Interpreter::ChargeImage(const Args& args, int64_t width, int64_t height) {
  const Limits& l = limits();
  if (width < 1 || height < 1 || width > l.maxSide || height > l.maxSide ||
      width * height > l.maxPixels) {
    Fail(args, "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels is outside the host's limits (1.." + std::to_string(l.maxSide) +
                   " a side, at most " + std::to_string(l.maxPixels) +
                   " pixels, which keldraw render --max-pixels raises)");
  }
  if (m_llPixelsMade + width * height > l.maxTotalPixels) {
    Fail(args, "the images of this run would exceed the host's limit of " +
                   std::to_string(l.maxTotalPixels) + " pixels in all");
  }
  // Counts images made, not images held: nothing here subtracts when one is replaced.
  m_llPixelsMade += width * height;
}

// Checks the command's stamps, then its work, then the run's total; a refused command adds nothing
// to the total. Handlers call it before the work is done.
void Interpreter::ChargeWork(const Args& args, double work, double stamps) {
  const Limits& l = limits();
  if (stamps > static_cast<double>(l.maxStamps)) {
    // Capped at 9e18 because converting a double beyond the range of int64_t is undefined.
    Fail(args, "would make about " + std::to_string(static_cast<int64_t>(std::min(stamps, 9e18))) +
                   " pen stamps; the host's limit is " + std::to_string(l.maxStamps) +
                   " a command");
  }
  if (work > static_cast<double>(l.maxWork)) {
    Fail(args, "would do about " + std::to_string(static_cast<int64_t>(std::min(work, 9e18))) +
                   " units of work; the host's limit is " + std::to_string(l.maxWork) +
                   " a command");
  }
  // The added unit makes a fraction count in full and charges even empty work: 2.5 gives 3 and 0
  // gives 1.
  const int64_t units = static_cast<int64_t>(work) + 1;
  if (m_llScriptWork + units > l.maxScriptWork) {
    Fail(args, "the run would exceed the host's limit of " + std::to_string(l.maxScriptWork) +
                   " units of work in all");
  }
  m_llScriptWork += units;
}

// The result is the path to open; the script's own text serves only for messages.
std::string Interpreter::ReadPath(const Args& args, size_t i) {
  if (!m_oOptions.fileAccess) Fail(args, "file access is switched off");
  std::string path, message;
  if (!m_oPaths.ForReading(args.text(i), &path, &message)) Fail(args, message);
  return path;
}

void Interpreter::CheckWritePath(const Args& args, const std::string& path) {
  std::string message;
  if (!m_oPaths.ForWriting(path, &message)) Fail(args, message);
}

// Work is charged after reading, when the size is known; until then maxFileBytes is the bound.
void Interpreter::ReadFile(const Args& args, const std::string& path, double costPerByte,
                           std::vector<BYTE>* bytes) {
  std::string message;
  if (!ReadFileBytes(path, limits().maxFileBytes, bytes, &message)) Fail(args, message);
  ChargeWork(args, costPerByte * static_cast<double>(bytes->size()));
}

void Interpreter::ChargeFileMemory(const Args& args, int64_t bytes) {
  if (m_llFileMemory + bytes > limits().maxFileMemory) {
    Fail(args, "the fonts and opened images of this run would keep more than the host's limit "
               "of " + std::to_string(limits().maxFileMemory) + " bytes of files");
  }
  m_llFileMemory += bytes;
}

// All charges come before the copy into image, so a refused limit leaves the target as it was,
// just as a bad file does.
void Interpreter::LoadImage(const Args& args, size_t i, PKel* image) {
  const std::string& path = args.text(i);
  std::vector<BYTE> bytes;
  ReadFile(args, ReadPath(args, i), cost::kReadByte, &bytes);
  // Decode into a scratch image first so that a bad file leaves the target unchanged.
  PKel loaded;
  ImageFileKind kind = ImageFileKind::kBmp;
  std::string message;
  if (!DecodeImage(bytes, limits(), &loaded, &kind, &message)) {
    Fail(args, "'" + path + "': " + message);
  }
  const int64_t pixels = int64_t{loaded.GetImageWidth()} * loaded.GetImageHeight();
  ChargeWork(args, cost::kDecodePixel * static_cast<double>(pixels));
  ChargeImage(args, loaded.GetImageWidth(), loaded.GetImageHeight());
  // Counts the decoded rows, which can be far larger than the compressed file.
  ChargeFileMemory(args, int64_t{loaded.GetLineBytes()} * loaded.GetImageHeight());
  if (!image->CopyImage(&loaded)) Fail(args, "out of memory for the image of '" + path + "'");
}

// Encodes and stages the image; the destination is not touched before xCommit. An output override
// replaces the script's path, and the check against the root folder is then skipped because the
// path comes from the host's options.
void Interpreter::SaveImage(const Args& args, size_t i, const PKel& image) {
  const bool overridden = !m_oOptions.outputOverride.empty();
  const std::string& path = overridden ? m_oOptions.outputOverride : args.text(i);
  if (!overridden) CheckWritePath(args, path);
  ChargeWork(args, cost::kEncodePixel * image.GetImageWidth() * image.GetImageHeight());
  // Asked before staging, which would change the answer. Saving to the same path again neither
  // counts against maxOutputs nor lists the file twice.
  const bool savedBefore = m_oOptions.fileAccess && m_oOutputs.Holds(path);
  if (m_oOutputs.size() >= static_cast<size_t>(limits().maxOutputs) && !savedBefore) {
    Fail(args, "a run saves at most " + std::to_string(limits().maxOutputs) + " files");
  }
  const ImageFileKind kind = KindForPath(path);
  KdWriteOptions write;
  if (args.has(i + 1)) {
    const int32_t quality = args.i32(i + 1);
    if (kind == ImageFileKind::kBmp) Fail(args, "a BMP file takes no quality (it is not compressed)");
    if (kind == ImageFileKind::kPng && quality > 9) {
      Fail(args, "for a PNG file the quality is the compression level, 0 (none) to 9 (the "
                 "smallest), not " + std::to_string(quality));
    }
    if (kind == ImageFileKind::kJpeg && quality < 1) Fail(args, "the JPEG quality is 1..100, not 0");
    // Both fields get the number, and the kind decides which one matters. An unknown kind passes
    // the checks above and fails in EncodeImage.
    write.jpegQuality = write.pngCompression = quality;
  }
  std::vector<BYTE> bytes;
  std::string message;
  if (!EncodeImage(image, kind, &bytes, &message, write)) Fail(args, "'" + path + "': " + message);
  // Counted before the file access test, so that Run does not report a script without saves when
  // access is off.
  ++m_nSaves;
  if (!m_oOptions.fileAccess) return;
  if (!m_oOutputs.Stage(path, bytes, &message)) {
    throw ScriptError(std::string(args.command()) + ": " + message, kExitIo);
  }
  if (!savedBefore) m_aSavedFiles.push_back(path);
}

void Interpreter::DropSelections(PKelDraw& dc) {
  dc.SelectTexture(nullptr);
  dc.SelectShield(nullptr);
  dc.SelectPen(nullptr);
  dc.SelectBrush(nullptr);
  dc.SelectMask(nullptr);
  // Other contexts may hold dc as their mask, and dc itself has no record of them here, so all
  // contexts are searched.
  for (auto& entry : m_aContexts) {
    if (entry.second->GetMask() == &dc) entry.second->SelectMask(nullptr);
  }
}

// Pair it with EndProgress after the library call. If an exception comes between them, Run's catch
// blocks end the progress.
KdProgressProc Interpreter::BeginProgress(const char* label) {
  m_oProgress.Begin(label);
  return &ProgressReporter::Callback;
}

// The progress is ended before the throw. An interrupted library call may have left its drawing
// half done, so the error keeps the script from going on to save it.
void Interpreter::EndProgress() {
  m_oProgress.End();
  if (InterruptRequested()) throw ScriptError("interrupted", InterruptStatus());
}

}  // namespace kdhost
