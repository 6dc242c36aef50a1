// The timing harness of the peer benchmark: a case is keldraw's side and one or more peers
// doing the same work on their own pixels. Sides are timed in turn within each sample, so
// that the machine's drift falls on all of them alike, and each side's median is reported
// beside keldraw's with their ratio.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// xorshift64*: the random numbers every case draws from, so that the same cases can be built
// by any program.
class Random {
 public:
  explicit Random(uint64_t state = 0x9E3779B97F4A7C15ull) : state_(state) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
  }
  uint8_t Byte() { return static_cast<uint8_t>(Next() >> 56); }
  // A number 0 .. count - 1.
  int32_t Below(int64_t count) { return static_cast<int32_t>(Next() % uint64_t(count)); }

 private:
  uint64_t state_;
};

struct Side {
  std::string name;
  std::function<void()> reset;  // untimed: puts the side's pixels in the case's start state
  std::function<void()> run;    // the timed work
};

struct Peer {
  Side side;
  // Compares the peer's pixels with keldraw's after one fresh run of each, or says why the
  // comparison does not apply; empty when there is nothing to say.
  std::function<std::string()> check;
};

struct Case {
  std::string id;
  std::string what;
  Side keldraw;
  std::vector<Peer> peers;
  // keldraw's pixels against the rule they must follow, after a fresh run; may be empty.
  std::function<std::string()> check;
  // Reset before every timed run where the work depends on the start state (a flood fill
  // finds nothing left to fill otherwise); other cases repeat their work over their own last
  // result, reset before the first run only.
  bool resetEveryRun = false;
};

struct CaseEntry {
  std::string id;
  std::function<std::unique_ptr<Case>()> make;
};

struct RunOptions {
  int samples = 7;
  double budgetSeconds = 60;  // per case, once three samples are taken
  bool checks = true;
};

// Times the case, prints its rows, runs the checks. Returns false when a check found keldraw
// painting differently where it must not.
bool RunCase(Case& c, const RunOptions& options);
void PrintHeader();

// The words a check returns start with one of these, so that RunCase can count faults.
extern const char kCheckFailed[];  // "DIFFERS"
