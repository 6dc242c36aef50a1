// Output files written all or nothing. Each saved image goes at once into a temporary file
// beside its destination; only when the whole run has succeeded are the temporary files
// renamed over their destinations. A failed or interrupted run removes them, so it never
// leaves a half-written file and never replaces an existing one.
#pragma once

#include <string>
#include <vector>

#include "keldraw/platform/types.h"

namespace kdhost {

class StagedOutputs {
 public:
  StagedOutputs() = default;
  ~StagedOutputs();  // removes whatever was not committed
  StagedOutputs(const StagedOutputs&) = delete;
  StagedOutputs& operator=(const StagedOutputs&) = delete;

  // Writes the bytes to a new temporary file beside path; a later Stage of the same path
  // replaces the earlier one. false with a message (nothing is left behind).
  bool Stage(const std::string& path, const std::vector<BYTE>& bytes, std::string* error);
  // Renames every staged file over its destination, in the order staged. false with a
  // message at the first failure; the files not yet renamed are removed.
  bool CommitAll(std::string* error);
  void DiscardAll();
  size_t size() const { return m_aFiles.size(); }
  bool Holds(const std::string& path) const {
    for (const File& file : m_aFiles) {
      if (file.path == path) return true;
    }
    return false;
  }

 protected:
  struct File {
    std::string path;
    std::string temp;
  };
  std::vector<File> m_aFiles;
};

}  // namespace kdhost
