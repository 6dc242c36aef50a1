// The folder a script's files are kept in (keldraw render --root DIR): every path a script
// names must resolve, after symbolic links, inside it; anything else is refused. Without a
// folder every path is allowed.
#pragma once

#include <string>

namespace kdhost {

class ConfinedPaths {
 public:
  // The folder (resolved now, so it must exist); an empty name confines nothing. false with
  // a message when it is no folder.
  bool SetRoot(const std::string& root, std::string* error);
  bool confined() const { return !m_sRoot.empty(); }

  // The path to open for reading path: the file it resolves to, which must be inside the
  // folder (path itself when nothing is confined). false with a message.
  bool ForReading(const std::string& path, std::string* resolved, std::string* error) const;
  // Whether a file may be written at path: the file it names, or the file a symbolic link
  // there points to, or a new file in the folder path names, must be inside the folder.
  bool ForWriting(const std::string& path, std::string* error) const;

 protected:
  bool xInside(const std::string& resolved) const;
  std::string xOutside(const std::string& path) const;

  std::string m_sRoot;  // resolved, without a trailing slash except for "/"
};

}  // namespace kdhost
