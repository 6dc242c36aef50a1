/*
 * Settles the real destination and its permission bits first, then writes, sets the mode, closes
 * and renames in that order. Each step runs only if those before it succeeded, except close, which
 * always runs. The first errno is kept for the message, and one exit removes the temporary file.
 */
#include "keldraw/platform/replace_file_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kd {
namespace {

bool Fail(std::string* error, const char* path, const std::string& why) {
  if (error != nullptr) *error = std::string("cannot write '") + path + "': " + why;
  return false;
}

// 0, or the errno of the failure.
int WriteAll(int fd, const std::vector<BYTE>& bytes) {
  size_t done = 0;
  // write may take only part of the bytes, so the loop resumes at done; a return of 0 becomes EIO
  // rather than looping forever.
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    done += static_cast<size_t>(put);
  }
  return 0;
}

mode_t CreationMode() {
  // umask returns the old mask only while setting a new one, so it is put straight back. A mask of
  // 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool ReplaceFile(const char* path, const std::vector<BYTE>& bytes, std::string* error) {
  std::string target = path;
  struct stat info {};
  if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved) == nullptr) {
      return Fail(error, path, "it is a symbolic link to a missing file or folder");
    }
    // Renaming over the link's own path would replace the link.
    target = resolved;
  }
  const bool replaces = stat(target.c_str(), &info) == 0;
  if (replaces && S_ISDIR(info.st_mode)) return Fail(error, path, "it is a directory");
  const mode_t mode = replaces ? info.st_mode & 0777 : CreationMode();
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // "out/a.png" gives "out/.a.png.kdtmp-XXXXXX"; sharing the folder lets rename work without
  // crossing file systems.
  std::string temp = folder + "." + name + ".kdtmp-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(error, path, std::strerror(errno));
  int failure = WriteAll(fd, bytes);
  // mkostemp creates the file with mode 0600, hence the explicit change.
  if (failure == 0 && fchmod(fd, mode) != 0) failure = errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && rename(temp.c_str(), target.c_str()) != 0) failure = errno;
  if (failure != 0) {
    unlink(temp.c_str());
    return Fail(error, path, std::strerror(failure));
  }
  return true;
}

}  // namespace kd
