#include "engine/io/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <string_view>

#include "engine/io/FileCalls.h"

namespace engine {

namespace {

std::string ErrnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Whether the process that made a temporary file (whose inode last changed at `changed`) may
// still be writing it: a process of that id runs and started before. Process ids are reused
// quickly where many processes come and go, so a running process that started later is another
// program.
bool WriterIsAlive(pid_t pid, const timespec& changed) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  std::string stat;
  {
    int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char buffer[1024];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return true;
    stat.assign(buffer, static_cast<std::size_t>(n));
  }
  // The start time is the 22nd field, the 20th after the command name's closing parenthesis.
  std::size_t at = stat.rfind(')');
  for (int field = 0; at != std::string::npos && field < 20; ++field) at = stat.find(' ', at + 1);
  if (at == std::string::npos) return true;
  unsigned long long startTicks = 0;
  if (std::from_chars(stat.data() + at + 1, stat.data() + stat.size(), startTicks).ec !=
      std::errc{}) {
    return true;
  }
  timespec sinceBoot{}, now{};
  ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0) return true;
  const double started = static_cast<double>(now.tv_sec - sinceBoot.tv_sec) +
                         static_cast<double>(now.tv_nsec - sinceBoot.tv_nsec) * 1e-9 +
                         static_cast<double>(startTicks) / static_cast<double>(ticks);
  // Slack for the clocks' rounding (start times count in ticks of 10 ms).
  const double slack = 0.05;
  return started <= static_cast<double>(changed.tv_sec) + changed.tv_nsec * 1e-9 + slack;
}

// A write that a crash cut short leaves its temporary file behind. Once the same file has been
// written again, the temporaries of processes that no longer run are removed, so crashes do not
// pile up litter in the data folder.
void RemoveStaleTemporaries(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
  DIR* dir = ::opendir(FolderOf(path).c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (ec != std::errc{} || end == rest.data() + rest.size() || *end != '-') continue;
    if (pid <= 0 || pid == ::getpid()) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (WriterIsAlive(pid, st.st_ctim)) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

std::atomic<AtomicFile::WriteObserver> writeObserver{nullptr};

}  // namespace

void AtomicFile::SetWriteObserver(WriteObserver observer) {
  writeObserver.store(observer);
}

namespace {

// Keeps the file at `path` as its backup: a second name for the same bytes (a hard link, or a
// flushed copy where the file system has none), renamed over the backup in one step.
void KeepPrevious(const std::string& path, const std::string& temp, FileCalls& calls) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const std::string previous = temp + "-previous";
  bool made = calls.Link(path, previous) == 0;
  if (!made) {
    std::string error;
    std::optional<std::string> bytes =
        AtomicFile::Read(path, static_cast<std::size_t>(st.st_size), &error);
    int fd = bytes ? calls.Open(previous, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644) : -1;
    if (fd >= 0) {
      std::size_t done = 0;
      while (done < bytes->size()) {
        ssize_t n = calls.Write(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      made = done == bytes->size() && calls.Flush(fd) == 0;
      made = calls.Close(fd) == 0 && made;
    }
  }
  if (made) calls.Rename(previous, AtomicFile::BackupPath(path));
  // Gone after a rename, except when the backup already was this very file (a crash between the
  // two renames of an earlier write): then rename leaves both names, and this one must go.
  calls.Unlink(previous);
}

}  // namespace

bool AtomicFile::Write(const std::string& path, std::string_view bytes, std::string* error,
                       const WriteOptions& options) {
  static std::atomic<unsigned> counter{0};
  FileCalls& calls = options.calls ? *options.calls : FileCalls::Posix();
  std::string temp =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  int fd = calls.Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = ErrnoText("cannot create", temp);
    return false;
  }
  auto fail = [&](const char* what) {
    if (error) *error = ErrnoText(what, temp);
    calls.Close(fd);
    calls.Unlink(temp);
    return false;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = calls.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    if (n == 0) {
      errno = EIO;
      return fail("cannot write");
    }
    done += static_cast<std::size_t>(n);
  }
  // The bytes must be on disk before the rename makes them the file: renamed first, a crash
  // could leave an empty or torn file under the real name.
  if (calls.Flush(fd) != 0) return fail("cannot flush");
  if (calls.Close(fd) != 0) {
    if (error) *error = ErrnoText("cannot close", temp);
    calls.Unlink(temp);
    return false;
  }
  if (options.keepPrevious) KeepPrevious(path, temp, calls);
  if (calls.Rename(temp, path) != 0) {
    if (error) *error = ErrnoText("cannot replace", path);
    calls.Unlink(temp);
    return false;
  }
  // Make the rename itself durable.
  calls.FlushFolder(FolderOf(path));
  RemoveStaleTemporaries(path);
  if (const WriteObserver observer = writeObserver.load()) observer(path);
  return true;
}

std::optional<std::string> AtomicFile::Read(const std::string& path, std::size_t maxBytes,
                                            std::string* error, Links links) {
  // Non-blocking, so that a named pipe in place of the file is refused instead of waited on.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::kRefuse ? O_NOFOLLOW : 0);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    if (error) *error = ErrnoText("cannot open", path);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = "not a regular file: " + path;
    ::close(fd);
    return std::nullopt;
  }
  if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    if (error) *error = "file too large (" + std::to_string(st.st_size) + " bytes): " + path;
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  for (;;) {
    if (done == out.size()) {
      // The file may have grown since fstat; read on up to the cap.
      if (out.size() >= maxBytes) break;
      out.resize(std::min(maxBytes, out.size() + 4096));
    }
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = ErrnoText("cannot read", path);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(done);
  return out;
}

bool AtomicFile::Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool AtomicFile::Occupied(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> AtomicFile::MoveAside(const std::string& path, std::string* error) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = path + ".damaged-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    if (Occupied(aside)) continue;
    if (::rename(path.c_str(), aside.c_str()) != 0) {
      if (error) *error = ErrnoText("cannot move aside", path);
      return std::nullopt;
    }
    FileCalls::Posix().FlushFolder(FolderOf(path));
    if (const WriteObserver observer = writeObserver.load()) observer(path);
    return aside;
  }
  if (error) *error = "no free name to move " + path + " aside";
  return std::nullopt;
}

bool AtomicFile::Remove(const std::string& path, std::string* error, FileCalls* calls) {
  FileCalls& c = calls ? *calls : FileCalls::Posix();
  // The backup goes first: a crash in between must not leave a previous version that a later
  // load would take for the removed file.
  for (const std::string& p : {BackupPath(path), path}) {
    if (!Occupied(p)) continue;
    if (c.Unlink(p) != 0) {
      if (error) *error = ErrnoText("cannot delete", p);
      return false;
    }
  }
  c.FlushFolder(FolderOf(path));
  if (const WriteObserver observer = writeObserver.load()) observer(path);
  return true;
}

}  // namespace engine
