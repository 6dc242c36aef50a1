// A line of mixed left-to-right and right-to-left text split into the runs HarfBuzz shapes,
// in the order they are shown. The embedding levels follow the Unicode bidirectional
// algorithm for one line without explicit embeddings: the paragraph takes the direction of
// its first strong character; right-to-left scripts are level 1; digits keep their
// left-to-right order inside right-to-left text; blanks and punctuation take the direction
// of the text on both sides when it agrees, else the paragraph's; marks follow their base.
// Runs also end where a strong character's script changes, so each is shaped as one script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kdtext {

struct DirectionRun {
  size_t start;   // the run's first code point
  size_t length;  // code points
  bool rightToLeft;
};

// The runs of the code points, left to right as shown. Throws std::bad_alloc.
std::vector<DirectionRun> VisualRuns(const std::vector<uint32_t>& points);

}  // namespace kdtext
