// Output files written all or nothing. Each saved image is written at once into an unnamed
// file in its destination's folder; only when the whole run has succeeded does every one get
// a temporary name, and then every one is renamed over its destination. A failed,
// interrupted or killed run therefore leaves nothing behind but, at worst (killed between
// the naming and the last rename), locked temporary files, which a later save of the same
// name recognises and removes. Naming them all first means a folder that refuses a new name
// fails the run before any destination is replaced.
//
// A destination is the file it names: two spellings of one path ("./x.png", "x.png") are one
// destination, keyed by the device and inode of its folder and its name. A symbolic link is
// written through to the file it points at; a link to a missing file is refused. Replacing
// a file keeps its permission bits; a new file gets the umask's.
#pragma once

#include <sys/types.h>

#include <functional>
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

  // Writes the bytes to a new staged file for path; a later Stage of the same destination
  // replaces the earlier one. false with a message (nothing is left behind).
  bool Stage(const std::string& path, const std::vector<BYTE>& bytes, std::string* error);
  // Gives every staged file that has no name yet its temporary name beside its destination.
  // false with a message at the first failure; then every staged file is removed.
  bool NameAll(std::string* error);
  // Names what NameAll has not, then renames every staged file over its destination, in the
  // order staged, running beforeRename (when set) before each. false with a message at the
  // first failure; the files not yet renamed are removed.
  bool CommitAll(std::string* error, const std::function<void()>& beforeRename = {});
  void DiscardAll();
  size_t size() const { return m_aFiles.size(); }
  // True when a save of path would replace a file staged already.
  bool Holds(const std::string& path) const;

  // The name prefix of staged files of a destination; a leftover is this plus six letters
  // or digits.
  static std::string TempPrefix(const std::string& name) { return "." + name + ".kdtmp-"; }

 protected:
  struct Destination {
    std::string shown;  // the path as the script gave it, for messages
    std::string dir;    // the folder, after following a symbolic link
    std::string name;   // the file name in that folder
    dev_t device = 0;   // the folder's device and inode
    ino_t inode = 0;
  };
  struct File {
    Destination where;
    int dirFd = -1;
    int fd = -1;        // the staged contents, locked while this run lives
    std::string temp;   // its name in the folder, once it has one
  };
  static bool xResolve(const std::string& path, Destination* where, std::string* error);
  static void xClose(File* file);
  size_t xIndexOf(const Destination& where) const;  // size() when not staged

  std::vector<File> m_aFiles;
};

}  // namespace kdhost
