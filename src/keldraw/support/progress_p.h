// The progress reporting every long-running drawing operation shares. The host's callback
// gets (lo, hi, current) with current rising from lo to hi: once before the first row, then
// whenever the position, advanced by a single-precision step per row, passes the last
// reported value by more than one, and a last time with hi. A non-zero answer to a call made
// after a row stops the operation.
#pragma once

#include <cstdint>

#include "keldraw/platform/types.h"

namespace kd {

class Progress {
 public:
  // A null callback makes every call a no-op that never asks to stop.
  Progress(KdProgressProc proc, int32_t lo, int32_t hi) : m_proc(proc), m_lo(lo), m_hi(hi) {}

  // Before the first of `rows` rows: reports lo; the answer is not read.
  void Start(int64_t rows) {
    if (m_proc == nullptr) return;
    m_proc(m_lo, m_hi, m_lo);
    m_position = static_cast<float>(m_lo);
    m_step = rows > 0 ? static_cast<float>(static_cast<int64_t>(m_hi) - m_lo - 1) /
                            static_cast<float>(rows)
                      : 0.0f;
    m_reported = m_lo;
  }

  // After each row; true when the callback asks to stop.
  bool Advance() {
    if (m_proc == nullptr) return false;
    m_position = m_position + m_step;
    if (static_cast<float>(static_cast<int64_t>(m_reported) + 1) < m_position) {
      const double p = m_position;
      m_reported = p >= static_cast<double>(m_hi) ? m_hi : static_cast<int32_t>(p);
      return m_proc(m_lo, m_hi, m_reported) != 0;
    }
    return false;
  }

  // After the last row: reports hi unless it was the last value reported.
  void Finish() {
    if (m_proc != nullptr && m_reported != m_hi) m_proc(m_lo, m_hi, m_hi);
  }

 protected:
  KdProgressProc m_proc;
  int32_t m_lo;
  int32_t m_hi;
  float m_position = 0.0f;
  float m_step = 0.0f;
  int32_t m_reported = 0;
};

}  // namespace kd
