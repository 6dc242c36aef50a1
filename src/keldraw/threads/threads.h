// The library's own worker threads, and what a host may do from several threads at once.
//
// Worker threads: with a thread count above 1, a drawing call that has enough rows of work
// splits its rows into bands and paints them on the library's worker threads and on the
// caller's thread together; the call returns when every band is done. Each band paints only
// its own rows, in the call's own order within them, so the pixels, the result and the
// changed area are those of one thread, byte for byte. A call stays wholly on the caller's
// thread when it has a progress callback (the callback and its order of calls stay as they
// are), when the operation would hand its spans or stamps to a FillBrushHorLine or
// xDrawPixel that the context's class replaces (every virtual operation a host may replace
// runs on the caller's thread, in the order of one thread), and when its work is too small
// to gain. All the memory a call needs is had on the caller's thread before any band starts,
// so a call that runs out of memory fails as it fails on one thread. The workers start on
// first use and stop when the library is unloaded (a child of fork() starts its own). They
// touch only the rows, scratch and selected objects of the call they serve: never the
// process-wide state below, of which they read only the kernel table, fixed when the
// library loads.
//
// What a host may do from several threads at once:
//   - Safe: drawing into separate contexts, with separate drawing objects, and reading or
//     writing separate images. A drawing call reads and writes only its context, the objects
//     selected into it and the images it is given; the library's own bookkeeping of its
//     scratch memory is locked. The settings of this header may be changed at any time; a
//     call takes them when it starts.
//   - Safe only under the host's own lock, as it walks or changes unlocked process-wide
//     state: constructing and destroying contexts (the registry of live contexts, which
//     drawing objects walk), destroying a drawing object or calling its DeleteObject, and
//     replacing or unselecting a selected pen (each walks the registry to find the contexts
//     it is selected into); SetFgColor and SetBkColor while another thread reads the colours;
//     loading the pen shape library, which PPen::LoadShape and every PPen constructed while
//     none is loaded do, and making a pen of a library shape while it loads;
//     kd::RegisterOwnPrimitives while another thread draws.
//   - Never at the same time: two calls on one context, two calls that use one drawing object
//     (a pen's row buffers serve every context it is selected into), or a call that writes an
//     image another thread reads.
#pragma once

#include <atomic>
#include <cstdint>

#include "keldraw/module/export.h"

// The largest thread count KdSetThreadCount takes.
constexpr int32_t KD_MAX_THREADS = 256;

// Sets the number of threads a drawing call may use, the caller's own included: 1 (the
// library's default) keeps every call on the caller's thread; 0 means one per processor the
// process may run on. 1, or 0 for a count below 0 or above KD_MAX_THREADS (nothing changes).
KD_API int32_t KdSetThreadCount(int32_t count);
// The number of threads a drawing call may use (0 given to KdSetThreadCount resolved).
KD_API int32_t KdGetThreadCount();

// A cancel request the caller owns (null: none, the default). While *flag is not 0, a call
// that splits into bands starts no further band: it returns 0 with the rows of the bands
// already finished painted (and their changed area recorded), as a progress callback's stop
// leaves the rows painted before it. The flag is read, never written; a signal handler may
// set it. Calls that stay on the caller's thread do not read it.
KD_API void KdSetCancelFlag(const std::atomic<int32_t>* flag);
