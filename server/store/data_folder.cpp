/*
 * Claims a folder for one process with flock on a file inside it, and keeps two further files
 * there: the address, which lives as long as the object, and the store marker, which stays. The
 * constructor does all the claiming, so an object that exists holds the lock, and the other
 * methods rely on that without checking it.
 */
#include "server/store/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/files/atomic_file.h"

namespace vorkan::server {
namespace {

// The first line of an open file, at most a few bytes.
std::string first_line(int fd) {
  char buffer[64] = {};
  // Reads from offset 0, at most 63 bytes. An empty or unreadable file gives "", which the
  // constructor reports as pid "unknown".
  const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return {};
  std::string text(buffer, static_cast<std::size_t>(n));
  return text.substr(0, text.find('\n'));
}

}  // namespace

DataFolder::DataFolder(std::string path) : path_(std::move(path)) {
  std::filesystem::create_directories(path_);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  const std::string lock_file = file(kLockFile);
  // Opened without O_TRUNC, because until the lock is won the pid inside belongs to another
  // server. O_CLOEXEC keeps a program started by exec from inheriting the descriptor, and the lock
  // with it.
  lock_fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) throw std::runtime_error("cannot open the lock file " + lock_file + ": " + std::strerror(errno));
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since reading the pid and closing the file can overwrite errno.
    const int error = errno;
    const std::string holder = first_line(lock_fd_);
    ::close(lock_fd_);
    lock_fd_ = -1;
    if (error == EWOULDBLOCK)
      throw std::runtime_error("the data folder " + path_ + " is in use by another vorkan-server (pid " +
                               (holder.empty() ? std::string("unknown") : holder) + ")");
    throw std::runtime_error("cannot lock " + lock_file + ": " + std::strerror(error));
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(lock_fd_, 0) != 0 || ::pwrite(lock_fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
    throw std::runtime_error("cannot write the lock file " + lock_file + ": " + std::strerror(errno));
  // An address left by a server that was killed names nobody now.
  std::error_code ignored;
  std::filesystem::remove(file(kAddressFile), ignored);
}

DataFolder::~DataFolder() {
  // The address goes while the lock is still held; after the close, a new server could have
  // published its own here.
  if (published_) {
    std::error_code ignored;
    std::filesystem::remove(file(kAddressFile), ignored);
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::string DataFolder::file(std::string_view name) const { return (std::filesystem::path(path_) / name).string(); }

bool DataFolder::held_a_store() const {
  // The error_code overloads do not throw: a file whose state cannot be read counts as absent.
  std::error_code ignored;
  return std::filesystem::exists(file(kStoreMarker), ignored) ||
         std::filesystem::exists(file("id-token-signing.key"), ignored);
}

void DataFolder::mark_store() const {
  std::error_code ignored;
  if (std::filesystem::exists(file(kStoreMarker), ignored)) return;
  std::string error;
  if (!files::WriteAtomically(file(kStoreMarker), "a vorkan-server store was set up in this folder\n", 0600, &error))
    throw std::runtime_error(error);
}

void DataFolder::publish_address(std::string_view host_port) {
  std::string error;
  if (!files::WriteAtomically(file(kAddressFile), std::string(host_port) + "\n", 0644, &error))
    throw std::runtime_error(error);
  // Set only after the write succeeded, so the destructor removes no address this object did not
  // write.
  published_ = true;
}

}  // namespace vorkan::server
