// Progress and interruption. Operations that take a progress callback get Callback() where a
// bar is drawn on standard error (a terminal, and the run not quiet): it asks the library to
// stop once Ctrl-C has been pressed. Elsewhere they get no callback, which would keep them on
// one thread, and Ctrl-C stops them through the library's cancel flag, which the guard hands
// the library; with one thread, where nothing splits, they keep the callback. The host
// serialises its calls, so one process-wide reporter serves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kdhost {

// Catches SIGINT, SIGTERM and SIGHUP while a run lasts: the signal only sets a flag that the
// progress callback, the script reader and the interpreter, between commands, look at, and
// the library's cancel flag (KdSetCancelFlag). The destructor puts the old handlers back.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

bool InterruptRequested();
// The exit status of an interrupted run: 128 + the signal (130 for Ctrl-C).
int InterruptStatus();
void ClearInterrupt();

class ProgressReporter {
 public:
  // bar: draw on standard error. hook, when set, runs at every callback (tests use it).
  ProgressReporter(bool bar, std::function<void()> hook);
  ~ProgressReporter();
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  // Whether operations get the callback: a bar or a hook to serve, or one thread.
  bool Wanted() const;
  // Names the operation the next callbacks belong to; End() clears its bar.
  void Begin(const std::string& label);
  void End();

  // The callback handed to the library: 1 (stop) once an interrupt was requested.
  static int32_t Callback(int32_t lo, int32_t hi, int32_t current);

 protected:
  void xDraw(int32_t lo, int32_t hi, int32_t current);

  bool m_bBar;
  bool m_bDrawn = false;
  int32_t m_nLastPercent = -1;
  std::string m_sLabel;
  std::function<void()> m_fnHook;
  ProgressReporter* m_poPrevious;
};

}  // namespace kdhost
