#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

const char kCheckFailed[] = "DIFFERS";

namespace {

using Clock = std::chrono::steady_clock;

// A sample lasts at least this long, so that work of microseconds is timed over many runs.
constexpr double kMinSampleMs = 2.0;

// The milliseconds of one run, over `runs` runs in a row.
double TimeRuns(const Side& side, bool reset, int runs) {
  if (reset && side.reset) side.reset();
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < runs; ++i) side.run();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / runs;
}

struct Timing {
  std::vector<double> samples;
  int runs = 1;  // runs a sample
};

// An untimed first run from the start state warms the caches and sets the runs a sample
// takes; a side reset before every run has one run a sample.
void WarmUp(const Side& side, bool resetEveryRun, Timing& t) {
  const double first = TimeRuns(side, true, 1);
  if (!resetEveryRun && first < kMinSampleMs)
    t.runs = first <= kMinSampleMs / 10000 ? 10000 : int(kMinSampleMs / first) + 1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool Failed(const std::string& note) { return note.rfind(kCheckFailed, 0) == 0; }

}  // namespace

void PrintHeader() {
  std::printf("%-22s %-26s %11s %11s %8s  %s\n", "case", "peer", "keldraw ms", "peer ms",
              "ratio", "pixels");
}

bool RunCase(Case& c, const RunOptions& options) {
  Timing mine;
  std::vector<Timing> theirs(c.peers.size());
  WarmUp(c.keldraw, c.resetEveryRun, mine);
  for (size_t p = 0; p < c.peers.size(); ++p) WarmUp(c.peers[p].side, c.resetEveryRun, theirs[p]);
  const Clock::time_point start = Clock::now();
  for (int r = 0; r < options.samples; ++r) {
    mine.samples.push_back(TimeRuns(c.keldraw, c.resetEveryRun, mine.runs));
    for (size_t p = 0; p < c.peers.size(); ++p)
      theirs[p].samples.push_back(TimeRuns(c.peers[p].side, c.resetEveryRun, theirs[p].runs));
    const double spent = std::chrono::duration<double>(Clock::now() - start).count();
    if (r >= 2 && spent > options.budgetSeconds) break;
  }
  const double k = Median(mine.samples);

  // One fresh run of every side, then the comparisons.
  bool ok = true;
  std::vector<std::string> notes(c.peers.size());
  std::string own;
  if (options.checks) {
    if (c.keldraw.reset) c.keldraw.reset();
    c.keldraw.run();
    if (c.check) own = c.check();
    for (size_t p = 0; p < c.peers.size(); ++p) {
      const Side& side = c.peers[p].side;
      if (side.reset) side.reset();
      side.run();
      if (c.peers[p].check) notes[p] = c.peers[p].check();
      ok = ok && !Failed(notes[p]);
    }
    ok = ok && !Failed(own);
  }
  for (size_t p = 0; p < c.peers.size(); ++p) {
    const double m = Median(theirs[p].samples);
    std::printf("%-22s %-26s %11.3f %11.3f %8.2f  %s\n", p == 0 ? c.id.c_str() : "",
                c.peers[p].side.name.c_str(), k, m, m > 0 ? k / m : 0.0, notes[p].c_str());
  }
  if (!own.empty()) std::printf("%-22s %-26s %s\n", "", "keldraw vs its rule", own.c_str());
  std::string runs = std::to_string(mine.runs);
  for (const Timing& t : theirs) runs += "/" + std::to_string(t.runs);
  std::printf("%-22s (%s; %zu samples, runs a sample %s)\n", "", c.what.c_str(),
              mine.samples.size(), runs.c_str());
  std::fflush(stdout);
  return ok;
}
