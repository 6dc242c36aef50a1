/*
 * Turns stop signals into flags and draws the progress bar on standard error. The handler sets
 * g_interrupted, which the host polls and Callback turns into a stop request, and g_cancel, which
 * the outermost InterruptGuard lends to the library. Reporters form a stack through m_poPrevious:
 * the newest one receives the static Callback until it is destroyed, so they must be destroyed in
 * reverse order.
 */
#include "progress.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <utility>

#include "keldraw/threads/threads.h"

namespace kdhost {
namespace {

// The signals that end a run the way Ctrl-C does: what timeout and kill send, and what a
// closed terminal sends.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

volatile std::sig_atomic_t g_interrupted = 0;  // the signal received, or 0
// The library's cancel request while a guard is up: set with g_interrupted, so that an
// operation split into bands stops between bands (a lock-free store, safe in the handler).
std::atomic<int32_t> g_cancel{0};
ProgressReporter* g_reporter = nullptr;
int g_guards = 0;
struct sigaction g_oldActions[kStopSignalCount] {};

void OnInterrupt(int signal) {
  // The first signal is kept, so a Ctrl-C after a SIGTERM does not change the exit status.
  if (g_interrupted == 0) g_interrupted = signal;
  g_cancel.store(1, std::memory_order_relaxed);
}

}  // namespace

InterruptGuard::InterruptGuard() {
  // Nested guards only count; a second installation would save our own handler as the old one.
  if (g_guards++ > 0) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kStopSignalCount; ++i) sigaction(kStopSignals[i], &action, &g_oldActions[i]);
  KdSetCancelFlag(&g_cancel);
}

InterruptGuard::~InterruptGuard() {
  if (--g_guards > 0) return;
  KdSetCancelFlag(nullptr);
  for (size_t i = 0; i < kStopSignalCount; ++i) sigaction(kStopSignals[i], &g_oldActions[i], nullptr);
}

bool InterruptRequested() { return g_interrupted != 0; }
// SIGTERM (15) gives 143; with no signal recorded the result is that of SIGINT, 130.
int InterruptStatus() { return 128 + (g_interrupted != 0 ? g_interrupted : SIGINT); }
void ClearInterrupt() {
  g_interrupted = 0;
  g_cancel.store(0, std::memory_order_relaxed);
}

ProgressReporter::ProgressReporter(bool bar, std::function<void()> hook)
    : m_bBar(bar), m_fnHook(std::move(hook)), m_poPrevious(g_reporter) {
  g_reporter = this;
}

ProgressReporter::~ProgressReporter() {
  End();
  g_reporter = m_poPrevious;
}

bool ProgressReporter::Wanted() const {
  return m_bBar || m_fnHook || KdGetThreadCount() == 1;
}

void ProgressReporter::Begin(const std::string& label) {
  m_sLabel = label;
  // No percentage drawn yet, so a first 0% is not taken for a repeat.
  m_nLastPercent = -1;
}

void ProgressReporter::End() {
  if (m_bDrawn) {
    // 60 blanks cover the bar's line of 16 + 2 + 30 + 2 + 4 = 54 columns.
    std::fprintf(stderr, "\r%60s\r", "");
    std::fflush(stderr);
    m_bDrawn = false;
  }
}

int32_t ProgressReporter::Callback(int32_t lo, int32_t hi, int32_t current) {
  ProgressReporter* self = g_reporter;
  if (self != nullptr) {
    if (self->m_fnHook) self->m_fnHook();
    if (self->m_bBar) self->xDraw(lo, hi, current);
  }
  return g_interrupted != 0 ? 1 : 0;
}

void ProgressReporter::xDraw(int32_t lo, int32_t hi, int32_t current) {
  // 64 bits, as hi - lo and the product with 100 can exceed int32_t. With lo 10, hi 50 and current
  // 20 the result is 10 * 100 / 40 = 25%, or 7 of 30 marks.
  const int64_t span = static_cast<int64_t>(hi) - lo;
  const int32_t percent =
      span <= 0 ? 100 : static_cast<int32_t>((static_cast<int64_t>(current) - lo) * 100 / span);
  if (percent == m_nLastPercent) return;
  m_nLastPercent = percent;
  constexpr int kWidth = 30;
  const int filled = percent < 0 ? 0 : percent > 100 ? kWidth : percent * kWidth / 100;
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r%-16.16s [%s] %3d%%", m_sLabel.c_str(), bar, percent);
  std::fflush(stderr);
  m_bDrawn = true;
}

}  // namespace kdhost
