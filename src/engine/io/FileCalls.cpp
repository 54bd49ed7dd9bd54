/*
 * Forwards each call to its POSIX function, so short writes and EINTR reach the caller, which has
 * to handle them.
 */
#include "engine/io/FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace engine {

int FileCalls::Open(const std::string& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags, mode);
}

ssize_t FileCalls::Write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

int FileCalls::Flush(int fd) {
  return ::fsync(fd);
}

int FileCalls::Close(int fd) {
  return ::close(fd);
}

int FileCalls::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int FileCalls::Link(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str());
}

int FileCalls::Unlink(const std::string& path) {
  return ::unlink(path.c_str());
}

// fsync needs a descriptor, so the folder is opened read-only just for this; the result is that of
// fsync, whatever close returns.
int FileCalls::FlushFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int result = ::fsync(fd);
  ::close(fd);
  return result;
}

FileCalls& FileCalls::Posix() {
  // Built on first use and shared from then on.
  static FileCalls calls;
  return calls;
}

}  // namespace engine
