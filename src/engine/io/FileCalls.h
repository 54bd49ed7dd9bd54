#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace engine {

// The file-system calls of the crash-safe writer, as a seam: tests replace single calls to prove
// the order of flushes and renames and what a failure leaves behind. Each call returns what its
// POSIX namesake returns (-1 with errno set on failure).
class FileCalls {
 public:
  virtual ~FileCalls() = default;

  virtual int Open(const std::string& path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  // fsync
  virtual int Flush(int fd);
  virtual int Close(int fd);
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Link(const std::string& from, const std::string& to);
  virtual int Unlink(const std::string& path);
  // Makes the folder's entries (a rename) durable.
  virtual int FlushFolder(const std::string& folder);

  // The plain POSIX calls; stateless, shared by every writer that is given no other.
  static FileCalls& Posix();
};

}  // namespace engine
