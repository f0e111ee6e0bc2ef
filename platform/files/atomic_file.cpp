/*
 * Builds the new contents in a hidden temporary beside the target, then swaps it in with one
 * rename. The order matters: the data is synced before the rename, so the target's name never
 * leads to unsynced contents, and the folder is synced after it. Failures past creation unlink the
 * temporary before reporting through Fail.
 */
#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace files {

namespace {

// A name of its own for each write, so that writers in other threads or
// processes, or a temporary left by a crash, never get in the way.
std::filesystem::path TemporaryFor(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter{0};
  std::string name = file.filename().string();
  // For `save.json`, process 41 and counter 0, the name is `.save.json.tmp-41-0`.
  name.insert(0, 1, '.');
  name.append(".tmp-").append(std::to_string(::getpid())).append("-");
  name.append(std::to_string(counter.fetch_add(1, std::memory_order_relaxed)));
  return file.parent_path() / name;
}

bool WriteAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // A write may take fewer bytes than asked: if 4 of 10 go out, the next call starts at offset 4
    // with 6 left.
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Fail(std::string* error, const char* step, const std::filesystem::path& path, int saved_errno) {
  if (error) *error = std::string(step) + " " + path.string() + ": " + std::strerror(saved_errno);
  return false;
}

}  // namespace

void SyncFolder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which means the current folder.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool WriteAtomically(const std::filesystem::path& file, std::string_view contents, unsigned mode,
                     std::string* error) {
  const std::filesystem::path temporary = TemporaryFor(file);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return Fail(error, "cannot create", temporary, errno);
  // The mode is the file's own, whatever the process's umask.
  bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, contents) && ::fsync(fd) == 0;
  // Saved now because close and unlink can overwrite errno; a close error counts only when the
  // earlier steps succeeded.
  int saved_errno = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    saved_errno = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return Fail(error, "cannot write", temporary, saved_errno);
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    saved_errno = errno;
    ::unlink(temporary.c_str());
    return Fail(error, "cannot replace", file, saved_errno);
  }
  SyncFolder(file.parent_path());
  return true;
}

}  // namespace files
