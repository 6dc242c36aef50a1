/*
 * Tests a growing list of points kept in linked chunks of 2000, read through a position that the
 * array itself stores. Add appends to the last chunk and opens another when it is full;
 * SetPosition places the reader and GetNext moves it on, across chunk borders. Sort reorders all
 * points through one temporary block and rewinds the position. The cases sit around the chunk
 * borders, and injected failures check that a refused Add or Sort changes neither points nor
 * position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/support/point_array.h"

namespace {

// Opens the ends of the chunk list to the tests; Chunks counts by walking the links, so it also
// proves that the list is joined and ends in null.
struct Array : PPointArray {
  using PPointArray::m_pFirst;
  using PPointArray::m_pLast;
  int Chunks() const {
    int n = 0;
    for (const Chunk* c = m_pFirst; c != nullptr; c = c->pNext) ++n;
    return n;
  }
};

bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// Every point from the read position on.
std::vector<POINT> ReadAll(PPointArray& array) {
  // Does not rewind: it starts where the array's position stands and leaves it at the end, so a
  // second call returns only points added since.
  std::vector<POINT> out;
  POINT p;
  while (array.GetNext(&p)) out.push_back(p);
  return out;
}

// Point i is (i, -i), so the x of a point read back tells its index.
void AddRange(PPointArray& array, int from, int to) {
  for (int i = from; i < to; ++i) ASSERT_TRUE(array.Add(i, -i));
}

TEST(PointArray, ChunksOpenEvery2000PointsAndRemoveAllKeepsTheLast) {
  const int64_t live = kd::test::LiveAllocations();
  {
    Array array;
    // The constructor already allocates the first chunk.
    EXPECT_EQ(kd::test::LiveAllocations(), live + 1);
    AddRange(array, 0, 2000);
    EXPECT_EQ(array.Chunks(), 1);
    EXPECT_EQ(array.GetCount(), 2000u);
    // The 2001st point no longer fits the first chunk and opens the second.
    AddRange(array, 2000, 2001);
    EXPECT_EQ(array.Chunks(), 2);
    EXPECT_EQ(array.m_pFirst->lUsed, 2000u);
    EXPECT_EQ(array.m_pLast->lUsed, 1u);

    // Remembered to show which chunk survives: RemoveAll frees the first and keeps this one, so
    // the array can be filled again without a new allocation.
    const PPointArray::Chunk* second = array.m_pLast;
    array.RemoveAll();
    EXPECT_EQ(array.Chunks(), 1);
    EXPECT_EQ(array.m_pFirst, second);
    EXPECT_EQ(array.m_pFirst->lUsed, 0u);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(kd::test::LiveAllocations(), live + 1);
    POINT p;
    array.SetPosition(0);
    EXPECT_FALSE(array.GetNext(&p));
    AddRange(array, 0, 3);
    EXPECT_EQ(ReadAll(array).size(), 3u);
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(PointArray, ReadsEveryPointInOrderAcrossChunks) {
  Array array;
  // 2000 + 2000 + 1 points: two full chunks and a third with a single point, so reading crosses
  // two borders.
  AddRange(array, 0, 4001);
  EXPECT_EQ(array.Chunks(), 3);
  array.SetPosition(0);
  const std::vector<POINT> all = ReadAll(array);
  ASSERT_EQ(all.size(), 4001u);
  for (int i = 0; i < 4001; ++i) ASSERT_TRUE(all[i] == (POINT{i, -i})) << i;
  POINT p{7, 7};
  // At the end GetNext returns false and does not touch the caller's point.
  EXPECT_FALSE(array.GetNext(&p));
  EXPECT_TRUE(p == (POINT{7, 7}));
}

TEST(PointArray, SetPositionFindsTheIndexOrTheLastPoint) {
  struct Case {
    int points;
    DWORD index;
    int firstRead;  // x of the point read next
  };
  // With 4001 points, index 1999 is the last of the first chunk and 2000 the first of the second.
  // An index past the end falls back to the last point: 4001 gives 4000, and 9000 in an array of
  // 4000 gives 3999, where the last chunk is exactly full.
  const Case cases[] = {
      {5, 0, 0},       {5, 2, 2},       {5, 4, 4},       {5, 10, 4},         {5, UINT32_MAX, 4},
      {4001, 1999, 1999}, {4001, 2000, 2000}, {4001, 2001, 2001}, {4001, 3999, 3999},
      {4001, 4000, 4000}, {4001, 4001, 4000}, {4000, 9000, 3999}, {1, 1, 0},
  };
  for (const Case& c : cases) {
    PPointArray array;
    AddRange(array, 0, c.points);
    array.SetPosition(c.index);
    const std::vector<POINT> rest = ReadAll(array);
    ASSERT_FALSE(rest.empty()) << c.points << "/" << c.index;
    EXPECT_EQ(rest.front().x, c.firstRead) << c.points << "/" << c.index;
    // The rest must be complete too: from index 1999 of 4001 points, 2002 are left.
    EXPECT_EQ(rest.size(), static_cast<size_t>(c.points - c.firstRead)) << c.points << "/" << c.index;
  }
}

TEST(PointArray, ReadingContinuesIntoPointsAddedLater) {
  PPointArray array;
  array.SetPosition(3);  // empty: nothing to read, the position is kept
  POINT p;
  EXPECT_FALSE(array.GetNext(&p));
  AddRange(array, 0, 2000);
  array.SetPosition(0);
  // The position now stands behind the last point of a full chunk with no successor; the next read
  // has to find the chunk that is linked in afterwards.
  EXPECT_EQ(ReadAll(array).size(), 2000u);
  AddRange(array, 2000, 2002);  // into a new chunk
  const std::vector<POINT> more = ReadAll(array);
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(more[0].x, 2000);
  EXPECT_FALSE(array.GetNext(nullptr));
}

TEST(PointArray, SortOrdersByXThenY) {
  const std::vector<std::vector<POINT>> cases = {
      {{3, 1}, {1, 5}, {3, 0}, {1, 2}},
      // Extremes whose difference does not fit 32 bits.
      {{INT32_MAX, 0}, {INT32_MIN, 0}, {0, INT32_MIN}, {0, INT32_MAX}, {-1, 1}},
      {},
  };
  for (const auto& points : cases) {
    PPointArray array;
    for (const POINT& p : points) ASSERT_TRUE(array.Add(p.x, p.y));
    // An empty array counts as sorted, so the third case returns true as well.
    ASSERT_TRUE(array.Sort());
    std::vector<POINT> expected = points;
    // Compares with < and not by subtraction, since INT32_MAX - INT32_MIN overflows.
    std::sort(expected.begin(), expected.end(), [](const POINT& a, const POINT& b) {
      return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    const std::vector<POINT> got = ReadAll(array);  // Sort leaves the position at the start
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == expected[i]) << i;
  }
  PPointArray example;
  for (POINT p : {POINT{3, 1}, POINT{1, 5}, POINT{3, 0}, POINT{1, 2}}) example.Add(p.x, p.y);
  example.Sort();
  const std::vector<POINT> got = ReadAll(example);
  // Written out by hand, so that this check does not depend on std::sort and the comparison above.
  const POINT want[] = {{1, 2}, {1, 5}, {3, 0}, {3, 1}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(got[i] == want[i]) << i;
}

TEST(PointArray, SortAcrossChunksLosesNoPointEvenWithoutMemory) {
  const int64_t live = kd::test::LiveAllocations();
  {
    Array array;
    std::mt19937 rng(7);
    // The narrow range gives many points with equal x among the 4500, so the order by y is
    // exercised.
    std::uniform_int_distribution<int32_t> coord(-50, 50);
    std::vector<POINT> expected;
    for (int i = 0; i < 4500; ++i) {
      const POINT p{coord(rng), coord(rng)};
      expected.push_back(p);
      ASSERT_TRUE(array.Add(p.x, p.y));
    }
    std::sort(expected.begin(), expected.end(), [](const POINT& a, const POINT& b) {
      return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    // Only the work block is allocated; storing the result back needs no further chunk.
    kd::test::FailAllocationAt(2);
    ASSERT_TRUE(array.Sort());
    // The armed failure was never reached, so it is switched off before it can hit a later
    // allocation.
    kd::test::FailAllocationAt(0);
    EXPECT_EQ(array.GetCount(), 4500u);
    // Still 2000 + 2000 + 500: the sorted points went back into the chunks they came from.
    EXPECT_EQ(array.Chunks(), 3);
    const std::vector<POINT> got = ReadAll(array);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(got[i] == expected[i]) << i;
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(PointArray, FailedAllocationsLeaveTheArrayAsItWas) {
  const int64_t live = kd::test::LiveAllocations();
  {
    Array array;
    AddRange(array, 0, 2000);
    // Two points from the end, so a moved position would show in the number of points read below.
    array.SetPosition(1998);
    kd::test::FailAllocationAt(1);
    EXPECT_FALSE(array.Add(9, 9));  // needs a second chunk
    EXPECT_EQ(array.GetCount(), 2000u);
    EXPECT_EQ(array.Chunks(), 1);

    kd::test::FailAllocationAt(1);
    // Without its work block Sort gives up before it changes anything.
    EXPECT_FALSE(array.Sort());
    const std::vector<POINT> rest = ReadAll(array);  // position and points untouched
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].x, 1998);
    EXPECT_EQ(rest[1].x, 1999);
    EXPECT_TRUE(array.Add(9, 9));  // with memory again the point goes in
    EXPECT_EQ(array.Chunks(), 2);
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(PointArray, WithoutAFirstChunkItBehavesAsEmpty) {
  const int64_t live = kd::test::LiveAllocations();
  {
    kd::test::FailAllocationAt(1);
    // The armed failure hits the constructor's allocation, which leaves the array without a chunk.
    Array array;
    EXPECT_EQ(array.m_pFirst, nullptr);
    // Memory is available again by now, but Add does not make up for the missing first chunk.
    EXPECT_FALSE(array.Add(1, 2));
    EXPECT_EQ(array.GetCount(), 0u);
    array.SetPosition(0);
    POINT p{5, 6};
    EXPECT_FALSE(array.GetNext(&p));
    EXPECT_TRUE(p == (POINT{5, 6}));
    EXPECT_TRUE(array.Sort());
    array.RemoveAll();
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

}  // namespace
