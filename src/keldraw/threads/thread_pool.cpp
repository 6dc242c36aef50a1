// The library's worker threads and the settings of threads.h. One call at a time uses the
// workers: it publishes its bands, wakes as many workers as it has slots beside its own,
// takes bands itself, and waits until every worker that joined has left. A second call made
// meanwhile (another host thread's) runs its bands on its own thread.
//
// Waking a sleeping thread costs tens of microseconds, more than many bands take: a worker
// that has served a call watches for the next one for a while before it sleeps, so calls
// that follow each other (a line's batches of stamps, a script's commands) find it awake,
// and joins a call with atomic counts alone.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "keldraw/threads/bands_p.h"
#include "keldraw/threads/threads.h"

namespace kd {
namespace {

// Bands one call is split into at most, whatever the test hook asks.
constexpr int64_t kMaxBands = int64_t{1} << 20;

std::atomic<int32_t> g_threadCount{1};
std::atomic<const std::atomic<int32_t>*> g_cancel{nullptr};
std::atomic<int64_t> g_splitEvery{0};
std::atomic<int64_t> g_bandsRun{0};
thread_local bool t_inBand = false;

int32_t ProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(count, 1, static_cast<int>(KD_MAX_THREADS));
}

bool CancelRequested() {
  const std::atomic<int32_t>* flag = g_cancel.load(std::memory_order_acquire);
  return flag != nullptr && flag->load(std::memory_order_relaxed) != 0;
}

// The bands of one call, taken in order by the threads that serve it.
struct Job {
  const BandSplit& split;
  int64_t rows;
  BandFn fn;
  void* context;
  std::atomic<int32_t> next{0};
  std::atomic<bool> cancelled{false};

  // Paints bands until none is left, or the cancel flag is seen before one starts.
  void Take(int32_t slot) {
    t_inBand = true;
    for (int32_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < split.count;) {
      if (CancelRequested()) {
        cancelled.store(true, std::memory_order_relaxed);
        break;
      }
      fn(context, slot, rows * b / split.count, rows * (b + 1) / split.count);
      g_bandsRun.fetch_add(1, std::memory_order_relaxed);
    }
    t_inBand = false;
  }
};

// Spins of a pause instruction a worker watches for the next call before it sleeps: a few
// hundred microseconds.
constexpr int kWatchSpins = 8000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

class Pool {
 public:
  ~Pool() { Stop(); }

  // Runs the job with workers beside the caller; false, with nothing done, while another
  // call uses them.
  bool Run(Job& job) {
    std::unique_lock<std::mutex> busy(m_busy, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    const int32_t helpers = Start(job.split.slots - 1);
    m_helpers.store(helpers, std::memory_order_relaxed);
    m_open.store(helpers, std::memory_order_relaxed);
    m_nextSlot.store(1, std::memory_order_relaxed);
    m_job.store(&job, std::memory_order_release);
    m_generation.fetch_add(1, std::memory_order_seq_cst);
    if (m_sleepers.load(std::memory_order_seq_cst) > 0) {
      // Through the lock once, so that a worker about to sleep either sees the new call or
      // is asleep by now; woken outside it, so that they do not queue on it.
      { std::lock_guard<std::mutex> lock(m_lock); }
      m_wake.notify_all();
    }
    job.Take(0);
    // No worker joins from here on; those inside finish their bands and leave.
    m_job.store(nullptr, std::memory_order_seq_cst);
    while (m_inside.load(std::memory_order_seq_cst) > 0) Pause();
    return true;
  }

  // Ends the workers; the pool can start them again.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_quit.store(true, std::memory_order_seq_cst);
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
    m_workers.clear();
    m_quit.store(false, std::memory_order_seq_cst);
  }

  // Around fork(): the child has none of the workers, so it leaves this pool behind.
  void BeforeFork() {
    m_busy.lock();
    m_lock.lock();
  }
  void AfterFork() {
    m_lock.unlock();
    m_busy.unlock();
  }

 private:
  // Starts workers until `count` exist (fewer when the system refuses); how many there are.
  int32_t Start(int32_t count) {
    while (static_cast<int32_t>(m_workers.size()) < count) {
      try {
        const int32_t index = static_cast<int32_t>(m_workers.size());
        m_workers.emplace_back([this, index] { Work(index); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return std::min(count, static_cast<int32_t>(m_workers.size()));
  }

  // Worker `index` (from 0) serves calls that take more than `index` helpers.
  void Work(int32_t index) {
    uint64_t seen = m_generation.load(std::memory_order_seq_cst);
    for (;;) {
      if (!Watch(seen, index < m_helpers.load(std::memory_order_relaxed))) return;
      seen = m_generation.load(std::memory_order_seq_cst);
      // Counted inside before the job is read, so that the caller, which closes the job
      // and then waits for no worker inside, never returns under one.
      m_inside.fetch_add(1, std::memory_order_seq_cst);
      Job* job = m_job.load(std::memory_order_seq_cst);
      if (job != nullptr && m_open.fetch_sub(1, std::memory_order_relaxed) > 0)
        job->Take(m_nextSlot.fetch_add(1, std::memory_order_relaxed));
      m_inside.fetch_sub(1, std::memory_order_seq_cst);
    }
  }

  // Waits for a call after `seen`: watching a while when the last call needed this worker,
  // then asleep. False when the pool stops.
  bool Watch(uint64_t seen, bool watch) {
    for (int i = 0; watch && i < kWatchSpins; ++i) {
      if (m_generation.load(std::memory_order_relaxed) != seen) return true;
      if (m_quit.load(std::memory_order_relaxed)) return false;
      Pause();
    }
    std::unique_lock<std::mutex> lock(m_lock);
    m_sleepers.fetch_add(1, std::memory_order_seq_cst);
    m_wake.wait(lock, [&] {
      return m_quit.load(std::memory_order_seq_cst) ||
             m_generation.load(std::memory_order_seq_cst) != seen;
    });
    m_sleepers.fetch_sub(1, std::memory_order_seq_cst);
    return !m_quit.load(std::memory_order_seq_cst);
  }

  std::mutex m_busy;  // held by the call using the workers
  std::mutex m_lock;  // for sleeping and waking
  std::condition_variable m_wake;
  std::vector<std::thread> m_workers;
  std::atomic<Job*> m_job{nullptr};        // the call to join, while it takes workers
  std::atomic<uint64_t> m_generation{0};   // counts the calls
  std::atomic<int32_t> m_helpers{0};       // workers the last call asked for
  std::atomic<int32_t> m_open{0};          // slots of the job no worker has taken yet
  std::atomic<int32_t> m_nextSlot{1};      // the slot the next worker to join takes
  std::atomic<int32_t> m_inside{0};        // workers inside the job
  std::atomic<int32_t> m_sleepers{0};      // workers asleep on m_wake
  std::atomic<bool> m_quit{false};
};

// The pool, made on first use (by whichever host thread comes first); its owner stops the
// workers when the library is unloaded. A child of fork() leaks its parent's pool (its
// mutexes and threads are not the child's) and makes its own.
std::mutex g_poolLock;
Pool* g_pool = nullptr;

struct PoolOwner {
  ~PoolOwner() {
    delete g_pool;
    g_pool = nullptr;
  }
} g_poolOwner;

Pool& ThePool() {
  std::lock_guard<std::mutex> hold(g_poolLock);
  if (g_pool == nullptr) {
    static const int handlers =
        pthread_atfork([] { g_poolLock.lock(); if (g_pool != nullptr) g_pool->BeforeFork(); },
                       [] { if (g_pool != nullptr) g_pool->AfterFork(); g_poolLock.unlock(); },
                       [] {
                         if (g_pool != nullptr) g_pool->AfterFork();
                         g_pool = nullptr;
                         g_poolLock.unlock();
                       });
    (void)handlers;
    g_pool = new Pool;
  }
  return *g_pool;
}

}  // namespace

int32_t ThreadCount() { return g_threadCount.load(std::memory_order_relaxed); }

BandSplit SplitRows(int64_t rows, int64_t work) {
  if (rows < 2 || t_inBand) return BandSplit{};
  const int32_t threads = ThreadCount();
  int64_t count = 1;
  if (const int64_t every = g_splitEvery.load(std::memory_order_relaxed); every > 0) {
    count = std::min((rows + every - 1) / every, kMaxBands);
  } else if (threads > 1 && work >= kMinSplitWork) {
    count = std::min({rows, int64_t{threads} * kBandsPerThread, work / kMinBandWork});
  }
  if (count < 2) return BandSplit{};
  return BandSplit{static_cast<int32_t>(count),
                   static_cast<int32_t>(std::min<int64_t>(count, threads))};
}

bool RunBandsOf(const BandSplit& split, int64_t rows, BandFn fn, void* context) {
  Job job{split, rows, fn, context};
  // A call the workers cannot serve now (another call holds them) takes every band itself.
  if (split.slots < 2 || !ThePool().Run(job)) job.Take(0);
  return !job.cancelled.load(std::memory_order_relaxed);
}

bool InBand() { return t_inBand; }

namespace test {
void SplitEvery(int64_t rows) { g_splitEvery.store(rows > 0 ? rows : 0, std::memory_order_relaxed); }
int64_t BandsRun() { return g_bandsRun.load(std::memory_order_relaxed); }
}  // namespace test

}  // namespace kd

int32_t KdSetThreadCount(int32_t count) {
  if (count < 0 || count > KD_MAX_THREADS) return 0;
  kd::g_threadCount.store(count == 0 ? kd::ProcessorCount() : count, std::memory_order_relaxed);
  return 1;
}

int32_t KdGetThreadCount() { return kd::ThreadCount(); }

void KdSetCancelFlag(const std::atomic<int32_t>* flag) {
  kd::g_cancel.store(flag, std::memory_order_release);
}
