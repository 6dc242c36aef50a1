/*
 * Decides whether a path that a script names lies inside one root folder. SetRoot stores the root
 * in resolved form, and ForReading and ForWriting resolve their path the same way, so xInside can
 * compare plain text. With no root stored, both accept the path untouched.
 */
#include "confined_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kdhost {
namespace {

// The path with every symbolic link and . and .. resolved; false when it does not exist.
bool Resolve(const std::string& path, std::string* resolved) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return false;
  *resolved = buffer;
  return true;
}

}  // namespace

bool ConfinedPaths::SetRoot(const std::string& root, std::string* error) {
  // Cleared before any check, so after a failure nothing is confined; the caller must stop on
  // false rather than carry on.
  m_sRoot.clear();
  if (root.empty()) return true;
  struct stat info {};
  std::string resolved;
  if (!Resolve(root, &resolved) || stat(resolved.c_str(), &info) != 0) {
    *error = "--root '" + root + "': " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    *error = "--root '" + root + "': not a folder";
    return false;
  }
  m_sRoot = resolved;
  return true;
}

bool ConfinedPaths::xInside(const std::string& resolved) const {
  // "/" already ends in the separator, so the test below would look for a second one and refuse
  // "/etc".
  if (m_sRoot == "/") return true;
  // The character after the prefix must be a slash: with root "/data/a", "/data/a/x" passes but
  // "/data/ab" has 'b' at index 7 and fails. A shorter path fails the comparison first, so the
  // index stays in range.
  return resolved.compare(0, m_sRoot.size(), m_sRoot) == 0 &&
         (resolved.size() == m_sRoot.size() || resolved[m_sRoot.size()] == '/');
}

std::string ConfinedPaths::xOutside(const std::string& path) const {
  return "'" + path + "' is outside the folder the script is kept in (--root " + m_sRoot + ")";
}

bool ConfinedPaths::ForReading(const std::string& path, std::string* resolved,
                               std::string* error) const {
  if (!confined()) {
    *resolved = path;
    return true;
  }
  if (!Resolve(path, resolved)) {
    *error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  if (!xInside(*resolved)) {
    *error = xOutside(path);
    return false;
  }
  return true;
}

bool ConfinedPaths::ForWriting(const std::string& path, std::string* error) const {
  if (!confined()) return true;
  std::string resolved;
  struct stat info {};
  // lstat does not follow a link, so a dangling one reaches the branch below and is refused
  // instead of passing as a new file.
  if (lstat(path.c_str(), &info) != 0) {
    // A new file: its folder must be inside, and its name a name.
    const size_t slash = path.rfind('/');
    // The slash stays with the folder, so "/x" gives "/" and not an empty string.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!Resolve(folder, &resolved)) {
      *error = "cannot write '" + path + "': " + std::strerror(errno);
      return false;
    }
    // The name is appended without being resolved, so ".." would pass the prefix test while naming
    // the parent.
    if (name.empty() || name == "." || name == "..") {
      *error = "cannot write '" + path + "': not a file name";
      return false;
    }
    resolved += (resolved == "/" ? "" : "/") + name;
  } else if (!Resolve(path, &resolved)) {
    *error = "cannot write '" + path + "': it is a symbolic link to a missing file or folder";
    return false;
  }
  if (!xInside(resolved)) {
    *error = xOutside(path);
    return false;
  }
  return true;
}

}  // namespace kdhost
