#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

const char kCheckFailed[] = "DIFFERS";

namespace {

using Clock = std::chrono::steady_clock;

double TimeOnce(const Side& side, bool reset) {
  if (reset && side.reset) side.reset();
  const Clock::time_point start = Clock::now();
  side.run();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
  std::vector<double> mine;
  std::vector<std::vector<double>> theirs(c.peers.size());
  const Clock::time_point start = Clock::now();
  for (int r = 0; r < options.repetitions; ++r) {
    const bool reset = r == 0 || c.resetEveryRun;
    mine.push_back(TimeOnce(c.keldraw, reset));
    for (size_t p = 0; p < c.peers.size(); ++p)
      theirs[p].push_back(TimeOnce(c.peers[p].side, reset));
    const double spent = std::chrono::duration<double>(Clock::now() - start).count();
    if (r >= 2 && spent > options.budgetSeconds) break;
  }
  const double k = Median(mine);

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
    const double m = Median(theirs[p]);
    std::printf("%-22s %-26s %11.3f %11.3f %8.2f  %s\n", p == 0 ? c.id.c_str() : "",
                c.peers[p].side.name.c_str(), k, m, m > 0 ? k / m : 0.0, notes[p].c_str());
  }
  if (!own.empty()) std::printf("%-22s %-26s %s\n", "", "keldraw vs its rule", own.c_str());
  std::printf("%-22s (%s; repetitions: %zu)\n", "", c.what.c_str(), mine.size());
  std::fflush(stdout);
  return ok;
}
