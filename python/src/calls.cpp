// Python state of bound objects, busy marks, and progress callbacks: a Python callable
// called under the interpreter lock, or Ctrl-C caught while the lock is released.
#include <atomic>
#include <csignal>
#include <exception>
#include <mutex>

#include "bindings_p.h"

namespace kdpy {

PyKelDraw::~PyKelDraw() {
  // Unselect while the Python references still hold the objects, then let them go.
  SelectTexture(nullptr);
  SelectShield(nullptr);
  SelectPen(nullptr);
  SelectBrush(nullptr);
  SelectMask(nullptr);
}

// The cast goes sideways from the library class to PyState, which works because each class Python
// makes derives from both. An object without that second base has nowhere to keep its counts, so
// it ends in logic_error instead of a null state that callers would have to test.
PyState& StateOf(CObject& object) {
  auto* state = dynamic_cast<PyState*>(&object);
  if (state == nullptr) throw std::logic_error("keldraw object without Python state");
  return *state;
}

void CheckIdle(CObject& object) {
  if (StateOf(object).busy != 0)
    throw std::runtime_error("the object is in use by an operation in another thread");
}

void CheckReplaceable(PKel& image) {
  PyState& state = StateOf(image);
  if (state.busy != 0)
    throw std::runtime_error("the image is in use by an operation in another thread");
  if (state.views != 0)
    throw py::buffer_error("the image's pixels are viewed by numpy arrays; delete them first");
}

namespace {
// The reference moves out of the slot into a local, so the slot is already empty when the Python
// object may be destroyed at the end of the block. Contexts that are not PyKelDraw have no slot
// and are left alone.
void ClearMaskSlot(PKelDraw* context) {
  if (auto* py = dynamic_cast<PyKelDraw*>(context)) {
    py::object released = py->mask.Release();
  }
}
}  // namespace

void DropSelections(PKel& image) {
  if (auto* dc = dynamic_cast<PyKelDraw*>(&image)) {
    dc->SelectTexture(nullptr);
    dc->SelectShield(nullptr);
    dc->SelectPen(nullptr);
    dc->SelectBrush(nullptr);
    dc->SelectMask(nullptr);
    // The five references are gathered here and dropped together at the end of the block, after
    // the library has let go of all five objects. Dropping one earlier could destroy an object
    // that is still selected.
    py::object released[] = {dc->texture.Release(), dc->shield.Release(), dc->pen.Release(),
                             dc->brush.Release(), dc->mask.Release()};
  }
  for (PKelDraw* c = PKelDraw::m_poKelDrawFirst; c != nullptr; c = c->GetNext()) {
    if (c->GetMask() == &image) {
      c->SelectMask(nullptr);
      ClearMaskSlot(c);
    }
  }
}

BusyScope::BusyScope(std::initializer_list<CObject*> objects) {
  for (CObject* object : objects) {
    if (object == nullptr) continue;
    PyState* state = &StateOf(*object);
    bool seen = false;
    // The same object can come in twice, for example a context that is its own mask or the source
    // of its own BitBlt. It is stored once, so m_apState holds distinct states and its ten places
    // cover the nine objects DrawingScope can pass.
    for (int i = 0; i < m_nCount; ++i) seen = seen || m_apState[i] == state;
    if (seen) continue;
    if (state->busy != 0)
      throw std::runtime_error("the object is in use by an operation in another thread");
    m_apState[m_nCount++] = state;
  }
  // Marking waits until every object has passed its check. If the constructor throws, the
  // destructor does not run, so a mark set earlier would stay for good.
  for (int i = 0; i < m_nCount; ++i) m_apState[i]->busy = 1;
}

BusyScope::~BusyScope() {
  // Destroyed with the interpreter lock held again.
  for (int i = 0; i < m_nCount; ++i) m_apState[i]->busy = 0;
}

BusyScope DrawingScope(PKelDraw& dc, CObject* extra, CObject* more) {
  PPen* pen = dc.GetPen();
  return BusyScope{&dc,
                   pen,
                   pen != nullptr ? pen->GetOwnerImage() : nullptr,
                   dc.GetBrush(),
                   dc.GetTexture(),
                   dc.GetShield(),
                   dc.GetMask(),
                   extra,
                   more};
}

int64_t AreaOf(const RECT& rect) {
  const CRect r(rect);
  if (r.IsRectEmpty()) return 0;
  // Each side is below 2^33, so the product fits.
  return r.Width() * r.Height();
}

int64_t AreaOf(const PKel& image) {
  return int64_t{image.GetImageWidth()} * image.GetImageHeight();
}

// ---- Ctrl-C while the lock is released --------------------------------------------------
namespace {
std::atomic<bool> g_interrupted{false};
std::mutex g_signalMutex;
int g_signalUsers = 0;
struct sigaction g_previousAction;

// A signal handler may do very little, so this only sets a flag; InterruptProgress reads it at the
// next progress call.
void OnInterrupt(int) { g_interrupted.store(true, std::memory_order_relaxed); }

int32_t InterruptProgress(int32_t, int32_t, int32_t) {
  return g_interrupted.load(std::memory_order_relaxed) ? 1 : 0;
}

// The first of the unlocked calls running at once puts the handler in, the last one takes
// it out again.
void CatchInterrupts() {
  std::lock_guard<std::mutex> lock(g_signalMutex);
  if (g_signalUsers++ > 0) return;
  g_interrupted.store(false);
  struct sigaction action = {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &g_previousAction);
}

bool ReleaseInterrupts() {
  std::lock_guard<std::mutex> lock(g_signalMutex);
  // The flag is read under the mutex, before another first caller can clear it. It is shared, so
  // one Ctrl-C stops all the interruptible calls running at that moment.
  const bool interrupted = g_interrupted.load();
  if (--g_signalUsers == 0) sigaction(SIGINT, &g_previousAction, nullptr);
  return interrupted;
}

// ---- a Python callable ------------------------------------------------------------------
thread_local const py::object* t_callback = nullptr;
thread_local std::exception_ptr t_error;

int32_t PythonProgress(int32_t lo, int32_t hi, int32_t current) {
  if (t_error) return 1;
  try {
    py::object stop = (*t_callback)(lo, hi, current);
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    // A result whose truth test raises stops the operation with that error.
    const int truth = PyObject_IsTrue(stop.ptr());
    if (truth < 0) throw py::error_already_set();
    return truth > 0 ? 1 : 0;
  } catch (...) {
    t_error = std::current_exception();
    return 1;
  }
}
}  // namespace

void CheckProgress(const py::object& progress) {
  if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
    throw py::type_error("progress must be callable");
}

ProgressCall::ProgressCall(const py::object& callback, int64_t pixels)
    : m_bUnlocked(callback.is_none()),
      m_bCatching(m_bUnlocked && pixels >= kInterruptiblePixels),
      m_poPrevious(t_callback) {
  if (m_bCatching) {
    CatchInterrupts();
  } else if (!m_bUnlocked) {
    CheckProgress(callback);
    t_callback = &callback;
    t_error = nullptr;
  }
}

ProgressCall::~ProgressCall() {
  if (m_bCatching) {
    // This is the way out when the operation threw and Finish was never reached. Without it
    // g_signalUsers would stay too high and the handler would never be taken out.
    if (!m_bFinished) ReleaseInterrupts();
  } else if (!m_bUnlocked) {
    t_callback = m_poPrevious;
  }
}

KdProgressProc ProgressCall::proc() const {
  if (!m_bUnlocked) return &PythonProgress;
  return m_bCatching ? &InterruptProgress : nullptr;
}

void ProgressCall::Finish() {
  // Set before anything below can throw, so that the destructor does not give up the handler a
  // second time.
  m_bFinished = true;
  if (m_bUnlocked) {
    if (!m_bCatching) return;
    // Python's own handler hears of the interrupt: KeyboardInterrupt, or whatever the
    // program installed for SIGINT.
    if (ReleaseInterrupts()) {
      PyErr_SetInterruptEx(SIGINT);
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
    return;
  }
  // A callback may itself start an operation with a callback, so the outer one is put back before
  // the error is raised. Clearing t_error as well lets the outer operation go on if its callback
  // catches the exception.
  t_callback = m_poPrevious;
  if (t_error) {
    std::exception_ptr error = t_error;
    t_error = nullptr;
    std::rethrow_exception(error);
  }
}

}  // namespace kdpy
