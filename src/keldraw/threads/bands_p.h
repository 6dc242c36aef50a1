// Bands of rows on the library's threads. An operation that may split asks SplitRows how many
// bands its rows go in (the row plan asks it for the drawing operations, raster/row_plan_p.h);
// with more than one, it makes every band's scratch on the caller's thread, one set a slot,
// and hands RunBands a function that paints one band:
//
//   const kd::BandSplit split = kd::SplitRows(rows, work);
//   ... scratch for split.slots slots, allocated here ...
//   const bool finished = kd::RunBands(split, rows, [&](int32_t slot, int64_t first, int64_t end) {
//     ... paint rows first .. end - 1 with slot's scratch ...
//   });
//
// Bands are taken in order by whichever thread is free, the caller's among them; a slot is
// one thread's place in the call (0 the caller's), so no two bands of one slot run at once.
// A band must not allocate, call back into the host or write anything outside its rows and
// its slot's scratch.
#pragma once

#include <cstdint>
#include <type_traits>

namespace kd {

// Work is counted in bytes of pixels written, the operation weighting what costs more than a
// plain store (a mix, a rasterised edge). Below kMinSplitWork an operation stays on the
// caller's thread: bench/threads_bench.cpp measures where splitting starts to pay. A store
// alone gains only past the caches (rows a band has written stay in its core's cache, and
// the next call may give them to another core), a mix well before.
constexpr int64_t kMinSplitWork = int64_t{8} << 20;
// No band is made smaller than this, so that the bands' own set-up stays small beside their
// work.
constexpr int64_t kMinBandWork = int64_t{1} << 20;
// Bands a thread takes on average: more than one, so that threads whose rows cost less take
// more of them and a cancel request is seen soon.
constexpr int32_t kBandsPerThread = 4;

// The threads a call may use now (KdGetThreadCount).
int32_t ThreadCount();

// How the rows of one operation are split: `count` bands run in `slots` slots (the scratch
// sets to make). One band keeps the operation on the caller's thread.
struct BandSplit {
  int32_t count = 1;
  int32_t slots = 1;
  bool Splits() const { return count > 1; }
};

// The split of `rows` rows of `work` in all: one band for one thread, one row, too little
// work, or a call made inside a band.
BandSplit SplitRows(int64_t rows, int64_t work);

// What RunBands calls for each band.
using BandFn = void (*)(void* context, int32_t slot, int64_t first, int64_t end);
// Runs the bands of rows 0 .. rows - 1 and returns when all are done; false when the cancel
// flag kept some band from starting. Band b holds rows rows * b / count .. rows * (b + 1) /
// count - 1. While another call uses the workers, every band runs on the caller's thread.
bool RunBandsOf(const BandSplit& split, int64_t rows, BandFn fn, void* context);

template <typename Band>
bool RunBands(const BandSplit& split, int64_t rows, Band&& band) {
  using Fn = std::remove_reference_t<Band>;
  return RunBandsOf(
      split, rows,
      [](void* context, int32_t slot, int64_t first, int64_t end) {
        (*static_cast<Fn*>(context))(slot, first, end);
      },
      &band);
}

// True on a thread while it paints a band (a call made there stays on its thread).
bool InBand();

namespace test {
// Splits every operation that may split, whatever its work, into bands of `rows` rows
// (0: back to the measured rule), so that small images take every band path. Silent.
void SplitEvery(int64_t rows);
// Bands painted since the process started, on any thread.
int64_t BandsRun();
}  // namespace test

}  // namespace kd
