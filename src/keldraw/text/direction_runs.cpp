#include "keldraw/text/direction_runs_p.h"

#include <hb.h>

#include <algorithm>

namespace kdtext {
namespace {

enum class Kind { kLeft, kRight, kNumber, kMark, kNeutral };

struct Classified {
  Kind kind;
  hb_script_t script;
};

Classified Classify(hb_unicode_funcs_t* funcs, uint32_t point) {
  const hb_script_t script = hb_unicode_script(funcs, point);
  if (script == HB_SCRIPT_INHERITED) return {Kind::kMark, script};
  if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_UNKNOWN) {
    const bool digit =
        hb_unicode_general_category(funcs, point) == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER;
    return {digit ? Kind::kNumber : Kind::kNeutral, script};
  }
  const bool rtl = hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL;
  return {rtl ? Kind::kRight : Kind::kLeft, script};
}

}  // namespace

std::vector<DirectionRun> VisualRuns(const std::vector<uint32_t>& points) {
  const size_t n = points.size();
  // Below U+0370 every character is Latin, common or a mark: one left-to-right run, as the
  // steps below would find too.
  if (std::all_of(points.begin(), points.end(), [](uint32_t p) { return p < 0x370; })) {
    return n == 0 ? std::vector<DirectionRun>{} : std::vector<DirectionRun>{{0, n, false}};
  }
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  std::vector<Classified> kinds(n);
  for (size_t i = 0; i < n; ++i) kinds[i] = Classify(funcs, points[i]);

  // The paragraph's direction: its first strong character's.
  bool paragraphRtl = false;
  for (const Classified& c : kinds) {
    if (c.kind == Kind::kLeft || c.kind == Kind::kRight) {
      paragraphRtl = c.kind == Kind::kRight;
      break;
    }
  }
  // Marks take their base's kind; digits after left-to-right text (or at the start of a
  // left-to-right paragraph) are left-to-right text.
  Kind lastStrong = paragraphRtl ? Kind::kRight : Kind::kLeft;
  for (size_t i = 0; i < n; ++i) {
    Kind& k = kinds[i].kind;
    if (k == Kind::kMark) k = i > 0 ? kinds[i - 1].kind : Kind::kNeutral;
    if (k == Kind::kNumber && lastStrong == Kind::kLeft) k = Kind::kLeft;
    if (k == Kind::kLeft || k == Kind::kRight) lastStrong = k;
  }
  // Neutrals between text of one direction take it (numbers count as right-to-left here),
  // others the paragraph's.
  const auto direction = [](Kind k) { return k == Kind::kLeft ? 0 : 1; };
  for (size_t i = 0; i < n;) {
    if (kinds[i].kind != Kind::kNeutral) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && kinds[end].kind == Kind::kNeutral) ++end;
    const int before = i > 0 ? direction(kinds[i - 1].kind) : paragraphRtl;
    const int after = end < n ? direction(kinds[end].kind) : paragraphRtl;
    const Kind resolved = before == after ? (before ? Kind::kRight : Kind::kLeft)
                                          : (paragraphRtl ? Kind::kRight : Kind::kLeft);
    for (; i < end; ++i) kinds[i].kind = resolved;
  }
  // Levels: left-to-right text 0 (2 in a right-to-left paragraph), right-to-left text 1,
  // numbers 2.
  std::vector<int> levels(n);
  for (size_t i = 0; i < n; ++i) {
    const Kind k = kinds[i].kind;
    levels[i] = k == Kind::kRight ? 1 : k == Kind::kNumber ? 2 : paragraphRtl ? 2 : 0;
  }

  // Runs of one level and one script, in logical order.
  std::vector<DirectionRun> runs;
  std::vector<int> runLevels;
  hb_script_t runScript = HB_SCRIPT_COMMON;
  for (size_t i = 0; i < n; ++i) {
    const hb_script_t script = kinds[i].script;
    const bool strong = script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
                        script != HB_SCRIPT_UNKNOWN;
    const bool newScript = strong && runScript != HB_SCRIPT_COMMON && script != runScript;
    if (runs.empty() || levels[i] != runLevels.back() || newScript) {
      runs.push_back(DirectionRun{i, 0, levels[i] % 2 == 1});
      runLevels.push_back(levels[i]);
      runScript = HB_SCRIPT_COMMON;
    }
    ++runs.back().length;
    if (strong) runScript = script;
  }
  // Shown order: from the highest level down to 1, every stretch of runs at that level or
  // above is reversed.
  const int highest = runLevels.empty() ? 0 : *std::max_element(runLevels.begin(), runLevels.end());
  for (int level = highest; level >= 1; --level) {
    for (size_t i = 0; i < runs.size();) {
      if (runLevels[i] < level) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < runs.size() && runLevels[end] >= level) ++end;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(end));
      std::reverse(runLevels.begin() + static_cast<std::ptrdiff_t>(i), runLevels.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    }
  }
  return runs;
}

}  // namespace kdtext
