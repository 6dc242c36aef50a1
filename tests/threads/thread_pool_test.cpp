// The thread setting, the bands a call is split into and who runs them, the cancel flag, and
// host threads drawing separate contexts at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "keldraw/image/image_bands_p.h"
#include "keldraw/threads/bands_p.h"
#include "keldraw/threads/threads.h"
#include "threads/split_scene.h"

namespace {

// Restores one thread, the measured rule and no cancel flag, whatever the test did.
class Threads : public ::testing::Test {
 protected:
  void TearDown() override {
    KdSetCancelFlag(nullptr);
    kd::test::SplitEvery(0);
    KdSetThreadCount(1);
  }
};

TEST_F(Threads, CountIsOneUntilSetAndRefusesWhatIsOutOfRange) {
  EXPECT_EQ(KdGetThreadCount(), 1);
  EXPECT_EQ(KdSetThreadCount(3), 1);
  EXPECT_EQ(KdGetThreadCount(), 3);
  EXPECT_EQ(KdSetThreadCount(-1), 0);
  EXPECT_EQ(KdSetThreadCount(KD_MAX_THREADS + 1), 0);
  EXPECT_EQ(KdGetThreadCount(), 3);
  EXPECT_EQ(KdSetThreadCount(0), 1);  // one per processor the process may use
  EXPECT_GE(KdGetThreadCount(), 1);
  EXPECT_LE(KdGetThreadCount(), static_cast<int32_t>(std::thread::hardware_concurrency()));
}

TEST_F(Threads, SmallWorkAndOneThreadStayOnTheCallersThread) {
  KdSetThreadCount(8);
  EXPECT_FALSE(kd::SplitRows(64, kd::kMinSplitWork - 1).Splits());
  EXPECT_FALSE(kd::SplitRows(1, int64_t{1} << 30).Splits());
  const kd::BandSplit big = kd::SplitRows(4096, int64_t{1} << 30);
  EXPECT_EQ(big.count, 8 * kd::kBandsPerThread);
  EXPECT_EQ(big.slots, 8);
  // No band smaller than the least a band is worth.
  EXPECT_EQ(kd::SplitRows(4096, kd::kMinSplitWork + kd::kMinBandWork).count,
            (kd::kMinSplitWork + kd::kMinBandWork) / kd::kMinBandWork);
  KdSetThreadCount(1);
  EXPECT_FALSE(kd::SplitRows(4096, int64_t{1} << 30).Splits());
}

// Every row lands in one band exactly once; each slot is one thread's at a time; a call made
// inside a band stays on its thread.
TEST_F(Threads, BandsCoverEveryRowOnceInTheirSlots) {
  for (int32_t threads : {1, 2, 3, 7}) {
    KdSetThreadCount(threads);
    kd::test::SplitEvery(3);
    const int64_t rows = 1000;
    const kd::BandSplit split = kd::SplitRows(rows, 0);
    ASSERT_EQ(split.count, 334);
    ASSERT_EQ(split.slots, threads);
    std::vector<std::atomic<int32_t>> seen(rows);
    std::vector<std::atomic<int32_t>> busy(static_cast<size_t>(split.slots));
    std::atomic<bool> clash{false}, nested{false};
    std::mutex lock;
    std::set<std::thread::id> ran;
    EXPECT_TRUE(kd::RunBands(split, rows, [&](int32_t slot, int64_t first, int64_t end) {
      if (busy[static_cast<size_t>(slot)].fetch_add(1) != 0) clash = true;
      for (int64_t y = first; y < end; ++y) seen[static_cast<size_t>(y)].fetch_add(1);
      if (!kd::InBand() || kd::SplitRows(rows, int64_t{1} << 30).Splits()) nested = true;
      {
        std::lock_guard<std::mutex> hold(lock);
        ran.insert(std::this_thread::get_id());
      }
      busy[static_cast<size_t>(slot)].fetch_sub(1);
    }));
    for (const auto& n : seen) ASSERT_EQ(n.load(), 1);
    EXPECT_FALSE(clash);
    EXPECT_FALSE(nested);
    EXPECT_LE(ran.size(), static_cast<size_t>(threads));
    EXPECT_FALSE(kd::InBand());
  }
}

// A band that sees the flag set starts no band after it; the image's changed area holds the
// rows of the bands that finished, and the call says it was stopped.
TEST_F(Threads, CancelFlagStopsTheBandsAfterIt) {
  std::atomic<int32_t> cancel{0};
  KdSetCancelFlag(&cancel);
  kd::test::SplitEvery(4);
  PKel image;
  image.CreateImage(KD_TYPE_GRAY8, 8, 40);
  const kd::BandSplit split = kd::SplitRows(40, 0);
  ASSERT_EQ(split.slots, 1);  // one thread: the bands run in order
  std::vector<int64_t> painted;
  EXPECT_FALSE(kd::PaintInBands(image, split, 40, [&](int32_t, int64_t first, int64_t end) {
    RECT rows{0, static_cast<LONG>(first), 8, static_cast<LONG>(end)};
    image.FillRect(&rows, 7);
    painted.push_back(first);
    if (first == 12) cancel = 1;
  }));
  EXPECT_EQ(painted, (std::vector<int64_t>{0, 4, 8, 12}));
  CRect area;
  ASSERT_EQ(image.GetInvalidateRect(&area), 1);
  EXPECT_EQ(area, CRect(0, 0, 8, 16));
  EXPECT_EQ(image.GetPixel(0, 15), 7u);
  EXPECT_EQ(image.GetPixel(0, 16), 0u);
}

// With the flag set, an operation that splits paints nothing and returns 0, as does a line
// whose stamps split; one that does not split (a single row) does not look at the flag.
TEST_F(Threads, CancelledOperationsReturnZero) {
  KdSetThreadCount(4);
  kd::test::SplitEvery(16);
  kdtest::SceneSetup setup;
  setup.width = 300;
  setup.height = 300;
  setup.penSize = 21;
  kdtest::Scene scene(setup);  // made before the flag is raised, so its pen has its shape
  std::atomic<int32_t> cancel{1};
  KdSetCancelFlag(&cancel);
  const std::vector<BYTE> before(scene.dc.GetRowBits(299), scene.dc.GetRowBits(299) + 900);
  EXPECT_EQ(scene.dc.FillRect(nullptr), 0);
  EXPECT_EQ(scene.dc.DrawLine(0, 0, 299, 299), 0);
  CRect area;
  EXPECT_EQ(scene.dc.GetInvalidateRect(&area), 0);
  EXPECT_EQ(std::vector<BYTE>(scene.dc.GetRowBits(299), scene.dc.GetRowBits(299) + 900), before);
  RECT row{0, 0, 300, 1};
  EXPECT_EQ(scene.dc.FillRect(&row), 1);
  cancel = 0;
  EXPECT_EQ(scene.dc.FillRect(nullptr), 1);
}

// Host threads drawing separate contexts at once, each split on the library's threads or,
// while another call holds them, on its own: every picture is the one-thread picture.
TEST_F(Threads, SeparateContextsDrawAtOnce) {
  KdSetThreadCount(4);
  kd::test::SplitEvery(2);
  constexpr int kHosts = 4;
  const kdtest::Operation draw = [](kdtest::Scene& s) {
    RECT r{3, 2, 40, 35};
    return s.dc.FillEllipse(&r) + s.dc.DrawLine(1, 1, 44, 30) + s.dc.FillRect(&r);
  };
  std::vector<std::unique_ptr<kdtest::Scene>> scenes;
  for (int i = 0; i < kHosts; ++i) {
    kdtest::SceneSetup setup;
    setup.seed = 40 + i;
    setup.coverage = static_cast<kdtest::Coverage>(i);
    scenes.push_back(std::make_unique<kdtest::Scene>(setup));
  }
  std::vector<std::thread> hosts;
  std::vector<int64_t> results(kHosts);
  for (int i = 0; i < kHosts; ++i)
    hosts.emplace_back([&, i] {
      for (int k = 0; k < 20; ++k) results[i] += draw(*scenes[i]);
    });
  for (std::thread& t : hosts) t.join();
  kd::test::SplitEvery(0);
  KdSetThreadCount(1);
  for (int i = 0; i < kHosts; ++i) {
    kdtest::SceneSetup setup;
    setup.seed = 40 + i;
    setup.coverage = static_cast<kdtest::Coverage>(i);
    kdtest::Scene alone(setup);
    int64_t result = 0;
    for (int k = 0; k < 20; ++k) result += draw(alone);
    EXPECT_EQ(results[i], result);
    for (LONG y = 0; y < setup.height; ++y)
      ASSERT_EQ(std::memcmp(scenes[i]->dc.GetRowBits(y), alone.dc.GetRowBits(y),
                            static_cast<size_t>(alone.dc.GetLineBytes())),
                0)
          << "host " << i << " row " << y;
  }
}

}  // namespace
