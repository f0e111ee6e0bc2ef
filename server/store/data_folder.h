#pragma once
#include <string>
#include <string_view>

namespace vorkan::server {

// The server's data folder, held by one server process at a time: the lock
// file's lock is taken when the folder is opened and lasts as long as the
// process (the kernel drops it with the process, however it ends). The lock
// file holds the pid of its holder; the address file the HOST:PORT it listens
// on, so that local scripts can find a running server.
class DataFolder {
 public:
  static constexpr std::string_view kLockFile = "vorkan-server.lock";
  static constexpr std::string_view kAddressFile = "vorkan-server.address";
  // Written once a store has been set up here: a later start on an empty or
  // missing database then knows that data was lost.
  static constexpr std::string_view kStoreMarker = "vorkan-store.created";

  // Creates the folder when missing (owner access only) and takes its lock;
  // throws std::runtime_error naming the pid of the server that holds it.
  explicit DataFolder(std::string path);
  // Removes the address file; the lock ends with its descriptor.
  ~DataFolder();
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of a file in the folder.
  std::string file(std::string_view name) const;
  // True when the folder shows that a store existed here: the marker, or the
  // ID token key that every start leaves.
  bool held_a_store() const;
  // Writes the marker (once the store is set up).
  void mark_store() const;
  // Publishes the listening address (replaces the file in one step).
  void publish_address(std::string_view host_port);

 private:
  std::string path_;
  int lock_fd_ = -1;
  bool published_ = false;
};

}  // namespace vorkan::server
