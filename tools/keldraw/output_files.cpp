/*
 * Puts each output's bytes into a locked file in the destination's own folder and moves it into
 * place with a rename, so a reader of the destination sees the old contents or the complete new
 * ones. Stage resolves the path, clears leftovers, writes the bytes and sets the mode; CommitAll
 * has NameAll link the unnamed files in, then renames and closes them one by one. The folder
 * descriptor opened by Stage serves the later steps, so they act on that folder even if its path
 * changes meanwhile. Whatever is not committed goes through xClose, from DiscardAll or the
 * destructor.
 */
#include "output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

namespace kdhost {
namespace {

// A leftover younger than this may belong to a run that has just made it and not yet
// locked it (only where the folder cannot hold unnamed files); it is left alone.
constexpr time_t kLeftoverAgeSeconds = 2;
constexpr size_t kSuffixLength = 6;
constexpr int kNameAttempts = 64;

std::string Describe(const std::string& path, const std::string& what) {
  return "cannot write '" + path + "': " + what;
}

// 0, or the errno of the failure.
int WriteAll(int fd, const std::vector<BYTE>& bytes) {
  // write may take fewer bytes than asked, so each turn resumes at done; an empty vector skips the
  // loop and succeeds.
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    // A write that takes nothing sets no errno, and trying again could loop forever.
    if (put == 0) return EIO;
    done += static_cast<size_t>(put);
  }
  return 0;
}

mode_t CreationMode() {
  // The umask can be read here only by setting it, so it is put back at once. A umask of 022 gives
  // 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool IsSuffixChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string RandomSuffix() {
  // Seeded once a process. The shift binds tighter than ^, so the process id lands in the upper 32
  // bits and two runs started in the same second still differ.
  static std::mt19937_64 engine(std::random_device{}() ^ static_cast<uint64_t>(getpid()) << 32 ^
                                static_cast<uint64_t>(std::time(nullptr)));
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  // The array's size counts the closing NUL, so 63 - 1 = 62 characters are drawn from.
  for (size_t i = 0; i < kSuffixLength; ++i) suffix += kChars[engine() % (sizeof kChars - 1)];
  return suffix;
}

// Removes what a killed run left for this name: files named like our staged files, plain,
// ours, not linked elsewhere, not brand new, and not locked, which a live run's are.
void RemoveLeftovers(int dirFd, const std::string& name) {
  const std::string prefix = StagedOutputs::TempPrefix(name);
  // A fresh descriptor, because closedir closes the one it was given and dirFd is still needed by
  // the caller.
  const int scanFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scanFd < 0) return;
  DIR* dir = fdopendir(scanFd);
  if (dir == nullptr) {
    close(scanFd);
    return;
  }
  const time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    // For "x.png" the prefix ".x.png.kdtmp-" has 13 characters, so a match has exactly 19.
    if (file.size() != prefix.size() + kSuffixLength || file.compare(0, prefix.size(), prefix) != 0)
      continue;
    bool suffixOk = true;
    for (size_t i = prefix.size(); i < file.size(); ++i) suffixOk = suffixOk && IsSuffixChar(file[i]);
    struct stat named {};
    if (!suffixOk || fstatat(dirFd, file.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || named.st_uid != geteuid() || named.st_nlink != 1 ||
        now - named.st_mtime < kLeftoverAgeSeconds) {
      continue;
    }
    // Between the check and this open the entry may have been swapped: O_NOFOLLOW refuses a link,
    // and O_NONBLOCK keeps the open of a FIFO from hanging.
    const int fd = openat(dirFd, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    // The same inode and device show that the opened file is the one checked above. The lock
    // attempt fails at once when a live run holds the file, which then stays.
    if (fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlinkat(dirFd, file.c_str(), 0);
    }
    close(fd);
  }
  closedir(dir);
}

// A new file for the contents, locked: unnamed where the folder allows it, else under a
// fresh temporary name. -1 with errno on failure.
int CreateStagedFile(int dirFd, const std::string& name, std::string* temp) {
#ifdef O_TMPFILE
  int fd = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#else
  int fd = -1;
  errno = EOPNOTSUPP;  // a system without unnamed files
#endif
  // These errors mean that the folder's file system or the kernel has no unnamed files; others,
  // such as a full disk or a denied permission, go back to the caller as they are.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
      *temp = StagedOutputs::TempPrefix(name) + RandomSuffix();
      fd = openat(dirFd, temp->c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
      // A taken name is worth another suffix; after a different error a new name would not help.
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) temp->clear();
  }
  if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// Gives an unnamed staged file a temporary name in its folder; 0 or the errno.
int NameStagedFile(int fd, int dirFd, const std::string& name, std::string* temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    *temp = StagedOutputs::TempPrefix(name) + RandomSuffix();
    // The link under /proc leads to the open file, and AT_SYMLINK_FOLLOW makes linkat name that
    // file instead of the link itself.
    int done = linkat(AT_FDCWD, self.c_str(), dirFd, temp->c_str(), AT_SYMLINK_FOLLOW);
#ifdef AT_EMPTY_PATH
    // Without a mounted /proc the path is missing; the descriptor is then linked directly, which
    // the kernel may allow only to privileged processes.
    if (done != 0 && errno == ENOENT) done = linkat(fd, "", dirFd, temp->c_str(), AT_EMPTY_PATH);
#endif
    if (done == 0) return 0;
    if (errno != EEXIST) break;
  }
  const int failure = errno;
  temp->clear();
  return failure;
}

}  // namespace

StagedOutputs::~StagedOutputs() { DiscardAll(); }

bool StagedOutputs::xResolve(const std::string& path, Destination* where, std::string* error) {
  where->shown = path;
  std::string target = path;
  struct stat info {};
  // A path that does not exist yet fails lstat and is kept as it is: that is a new file.
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
      *error = Describe(path, "it is a symbolic link to a missing file or folder");
      return false;
    }
    target = resolved;
  }
  if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    *error = Describe(path, "it is a directory");
    return false;
  }
  // "x.png" splits into "." and "x.png", "/x.png" into "/" and "x.png", "a/b/x.png" into "a/b" and
  // "x.png".
  const size_t slash = target.rfind('/');
  where->dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  where->name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (stat(where->dir.c_str(), &info) != 0) {
    *error = Describe(path, std::strerror(errno));
    return false;
  }
  where->device = info.st_dev;
  where->inode = info.st_ino;
  return true;
}

size_t StagedOutputs::xIndexOf(const Destination& where) const {
  for (size_t i = 0; i < m_aFiles.size(); ++i) {
    const Destination& staged = m_aFiles[i].where;
    if (staged.device == where.device && staged.inode == where.inode && staged.name == where.name) {
      return i;
    }
  }
  return m_aFiles.size();
}

bool StagedOutputs::Holds(const std::string& path) const {
  Destination where;
  std::string ignored;
  return xResolve(path, &where, &ignored) && xIndexOf(where) < m_aFiles.size();
}

void StagedOutputs::xClose(File* file) {
  // The name is removed while the lock is still held and dirFd still open. An unnamed file
  // vanishes with its last descriptor. The reset at the end makes a second call do nothing.
  if (!file->temp.empty()) unlinkat(file->dirFd, file->temp.c_str(), 0);
  if (file->fd >= 0) close(file->fd);
  if (file->dirFd >= 0) close(file->dirFd);
  *file = File();
}

bool StagedOutputs::Stage(const std::string& path, const std::vector<BYTE>& bytes,
                          std::string* error) {
  File file;
  if (!xResolve(path, &file.where, error)) return false;
  file.dirFd = open(file.where.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (file.dirFd < 0) {
    *error = Describe(path, std::strerror(errno));
    return false;
  }
  RemoveLeftovers(file.dirFd, file.where.name);
  struct stat existing {};
  const bool replaces = fstatat(file.dirFd, file.where.name.c_str(), &existing, 0) == 0 &&
                        S_ISREG(existing.st_mode);
  // An existing file with mode 0640 passes 0640 on; the mask drops set-id and sticky bits.
  const mode_t mode = replaces ? existing.st_mode & 0777 : CreationMode();
  file.fd = CreateStagedFile(file.dirFd, file.where.name, &file.temp);
  // errno must be read before another call can change it.
  int failure = file.fd < 0 ? errno : WriteAll(file.fd, bytes);
  // fchmod ignores the umask, which is why CreationMode has already applied it.
  if (failure == 0 && fchmod(file.fd, mode) != 0) failure = errno;
  if (failure != 0) {
    xClose(&file);
    *error = Describe(path, std::strerror(failure));
    return false;
  }
  // Looked up only after the new contents are complete, so a failed Stage leaves an earlier staged
  // version in place.
  const size_t earlier = xIndexOf(file.where);
  if (earlier < m_aFiles.size()) {
    // File has no destructor, so the old descriptors must be closed before the assignment
    // overwrites them. The new file takes over the old one's place in the commit order.
    xClose(&m_aFiles[earlier]);
    m_aFiles[earlier] = std::move(file);
  } else {
    m_aFiles.push_back(std::move(file));
  }
  return true;
}

bool StagedOutputs::NameAll(std::string* error) {
  for (File& file : m_aFiles) {
    if (!file.temp.empty()) continue;
    const int failure = NameStagedFile(file.fd, file.dirFd, file.where.name, &file.temp);
    if (failure != 0) {
      *error = Describe(file.where.shown, std::strerror(failure));
      // This resets the entry that file refers to, so the message has to be built before it.
      DiscardAll();
      return false;
    }
  }
  return true;
}

bool StagedOutputs::CommitAll(std::string* error, const std::function<void()>& beforeRename) {
  if (!NameAll(error)) return false;
  for (size_t i = 0; i < m_aFiles.size(); ++i) {
    File& file = m_aFiles[i];
    if (beforeRename) beforeRename();
    if (renameat(file.dirFd, file.temp.c_str(), file.dirFd, file.where.name.c_str()) != 0) {
      *error = Describe(file.where.shown, std::strerror(errno));
      // The files before i are already in place and closed. If the third of five fails (i = 2),
      // two entries are dropped and three are discarded, the failed one among them.
      m_aFiles.erase(m_aFiles.begin(), m_aFiles.begin() + static_cast<std::ptrdiff_t>(i));
      DiscardAll();
      return false;
    }
    file.temp.clear();  // renamed: nothing to remove
    xClose(&file);
  }
  m_aFiles.clear();
  return true;
}

void StagedOutputs::DiscardAll() {
  for (File& file : m_aFiles) xClose(&file);
  m_aFiles.clear();
}

}  // namespace kdhost
