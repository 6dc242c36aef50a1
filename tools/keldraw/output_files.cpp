#include "keldraw/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kdhost {
namespace {

std::string Describe(const std::string& path, const char* what) {
  return "cannot write '" + path + "': " + what;
}

// 0, or the errno of the failure.
int WriteAll(int fd, const std::vector<BYTE>& bytes) {
  size_t done = 0;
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
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

StagedOutputs::~StagedOutputs() { DiscardAll(); }

bool StagedOutputs::Stage(const std::string& path, const std::vector<BYTE>& bytes,
                          std::string* error) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    *error = Describe(path, "it is a directory");
    return false;
  }
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = dir + "." + base + ".tmp-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = Describe(path, std::strerror(errno));
    return false;
  }
  temp = name.data();
  int failure = WriteAll(fd, bytes);
  if (failure == 0 && fchmod(fd, CreationMode()) != 0) failure = errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    unlink(temp.c_str());
    *error = Describe(path, std::strerror(failure));
    return false;
  }
  for (File& file : m_aFiles) {
    if (file.path == path) {
      unlink(file.temp.c_str());
      file.temp = temp;
      return true;
    }
  }
  m_aFiles.push_back({path, temp});
  return true;
}

bool StagedOutputs::CommitAll(std::string* error) {
  for (size_t i = 0; i < m_aFiles.size(); ++i) {
    if (std::rename(m_aFiles[i].temp.c_str(), m_aFiles[i].path.c_str()) != 0) {
      *error = Describe(m_aFiles[i].path, std::strerror(errno));
      m_aFiles.erase(m_aFiles.begin(), m_aFiles.begin() + static_cast<std::ptrdiff_t>(i));
      DiscardAll();
      return false;
    }
  }
  m_aFiles.clear();
  return true;
}

void StagedOutputs::DiscardAll() {
  for (const File& file : m_aFiles) unlink(file.temp.c_str());
  m_aFiles.clear();
}

}  // namespace kdhost
