// keldraw beside the libraries its users would otherwise pick: every case is built for each
// side on its own 4096 x 4096 pixels, timed in the same process, and the painted pixels
// compared where both sides follow the same rule.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cases.h"
#include "keldraw.h"

namespace {

// The defaults quoted here repeat those of RunOptions and the three-sample minimum in RunCase, so
// they have to be changed together.
void Usage() {
  std::printf(
      "usage: keldraw_peer_bench [--list] [--quick] [--reps N] [--budget SECONDS] [--no-check]\n"
      "                          [CASE...]\n"
      "  CASE         a case's name, or text: the cases whose name contains it (all by default)\n"
      "  --list       print the case names and stop\n"
      "  --reps N     timed samples of every side (default 7); medians are printed\n"
      "  --budget S   stop sampling a case after S seconds once 3 samples are taken (60)\n"
      "  --quick      one sample, for a first look\n"
      "  --no-check   skip the pixel comparisons\n"
      "Run it pinned to one core (scripts/peer-bench.sh does) so the ratios are steady.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<CaseEntry> cases;
  AddFillCases(cases);
  AddBlendCases(cases);
  AddFloodCases(cases);
  AddShapeCases(cases);
  AddLineCases(cases);
  AddBrushCases(cases);
  AddFileCases(cases);
  AddPaintCases(cases);
  AddPathCases(cases);

  RunOptions options;
  std::vector<std::string> wanted;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list") {
      list = true;
    } else if (arg == "--quick") {
      options.samples = 1;
    } else if (arg == "--no-check") {
      options.checks = false;
    } else if ((arg == "--reps" || arg == "--budget") && i + 1 < argc) {
      // atof returns 0 for text that is not a number, so the test below rejects such text along
      // with zero and negative values.
      const double value = std::atof(argv[++i]);
      if (value <= 0) {
        Usage();
        return 1;
      }
      if (arg == "--reps") options.samples = int(value);
      else options.budgetSeconds = value;
    } else if (arg == "--help" || arg == "-h" || arg.rfind("--", 0) == 0) {
      Usage();
      return arg == "--help" || arg == "-h" ? 0 : 1;
    } else {
      wanted.push_back(arg);
    }
  }

  // A name that is a case's whole name picks that case alone, any other text every case
  // whose name contains it.
  auto picks = [&cases](const CaseEntry& entry, const std::string& w) {
    // For example, aa-star-10-32 picks that case alone, while aa-star-10 is no path case's whole
    // name and so also picks aa-star-100k-32 and aa-star-100k-24.
    for (const CaseEntry& other : cases)
      if (other.id == w) return entry.id == w;
    return entry.id.find(w) != std::string::npos;
  };
  // These point into cases, which must not grow from here on, since a reallocation would leave
  // them dangling. A case matched by several texts is still taken once, in the order of
  // registration.
  std::vector<const CaseEntry*> chosen;
  for (const CaseEntry& entry : cases) {
    bool take = wanted.empty();
    for (const std::string& w : wanted) take = take || picks(entry, w);
    if (take) chosen.push_back(&entry);
  }
  if (list) {
    for (const CaseEntry* entry : chosen) std::printf("%s\n", entry->id.c_str());
    return 0;
  }
  if (chosen.empty()) {
    std::fprintf(stderr, "no case matches; --list shows them\n");
    return 1;
  }

  std::printf("keldraw %s, images %d x %d, medians of up to %d samples, ratio = keldraw / peer\n",
              KdGetVersion(), 4096, 4096, options.samples);
  PrintHeader();
  int faults = 0;
  for (const CaseEntry* entry : chosen) {
    // Each case is built, run and freed before the next, so the pixels of only one are held at a
    // time.
    std::unique_ptr<Case> c = entry->make();
    if (!RunCase(*c, options)) ++faults;
  }
  if (faults > 0) std::printf("%d case(s) painted differently from a peer that follows the same rule\n", faults);
  // Exit code 3 sets differing pixels apart from 1, for bad arguments or no match, and from 2,
  // with which Plane ends the program when memory runs out.
  return faults > 0 ? 3 : 0;
}
