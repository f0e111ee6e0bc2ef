#include "server/store/group_commit_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "server/log/log.h"

namespace vorkan::server {
namespace {

// True on the writer and durability threads: completions may still queue writes while stopping.
thread_local bool on_writer_thread = false;

long long page_bytes(SqliteDb& db) {
  Statement page_size(db.handle(), "PRAGMA page_size");
  return page_size.step() == SQLITE_ROW ? page_size.integer(0) : 4096;
}

}  // namespace

GroupCommitWriter::GroupCommitWriter(const std::string& file, std::size_t queue_limit, CommitObserver observer,
                                     std::size_t max_batch)
    : file_(file),
      max_batch_(max_batch),
      observer_(std::move(observer)),
      db_(file, false),
      begin_(db_.handle(), "BEGIN IMMEDIATE"),
      savepoint_(db_.handle(), "SAVEPOINT w"),
      rollback_to_savepoint_(db_.handle(), "ROLLBACK TO w"),
      release_savepoint_(db_.handle(), "RELEASE w"),
      commit_(db_.handle(), "COMMIT"),
      rollback_(db_.handle(), "ROLLBACK"),
      writes_(queue_limit),
      checkpointer_(file, page_bytes(db_)) {
  if (!observer_.durable) observer_.durable = [](std::size_t, double) {};
  if (!observer_.failed) observer_.failed = [] {};
  db_.exec_or_throw("PRAGMA journal_mode=WAL");
  // A commit only writes the WAL; the durability thread syncs it.
  db_.exec_or_throw("PRAGMA synchronous=NORMAL");
  db_.exec_or_throw("PRAGMA wal_autocheckpoint=0");
  sqlite3_wal_hook(
      db_.handle(),
      [](void* checkpointer, sqlite3*, const char*, int pages) {
        static_cast<Checkpointer*>(checkpointer)->committed(pages);
        return SQLITE_OK;
      },
      &checkpointer_);
  writer_ = std::thread([this] { writer_loop(); });
  durability_ = std::thread([this] { durability_loop(); });
}

GroupCommitWriter::~GroupCommitWriter() {
  stop();
  if (wal_fd_ >= 0) ::close(wal_fd_);
}

void GroupCommitWriter::stop() {
  if (!writes_.close()) return;
  writer_.join();
  committed_.close();
  durability_.join();
  checkpointer_.stop();
  sqlite3_wal_hook(db_.handle(), nullptr, nullptr);
}

bool GroupCommitWriter::submit(Write write) { return writes_.push(std::move(write), on_writer_thread); }

void GroupCommitWriter::writer_loop() {
  on_writer_thread = true;
  std::deque<Write> batch;
  // While stopping, batches still on their way may finish with writes that
  // queue more: each holds the queue open until it is durable.
  while (writes_.take(batch, max_batch_, [](const Write&) { return std::size_t{1}; })) {
    writes_.hold();
    checkpointer_.copy_tail(db_.handle());
    run_batch(batch);
    batch.clear();
  }
}

void GroupCommitWriter::run_batch(std::deque<Write>& batch) {
  Committed done;
  bool began = begin_.run();
  if (began) {
    for (auto& write : batch) {
      savepoint_.run();
      if (!write.apply(db_.handle())) rollback_to_savepoint_.run();
      release_savepoint_.run();
    }
  }
  done.committed = began && commit_.run();
  if (!done.committed) {
    log_failure("commit_failed", {{"error", db_.last_error()}, {"writes", std::to_string(batch.size())}});
    if (began) rollback_.run();
    observer_.failed();
  }
  done.writes = std::move(batch);
  committed_.push(std::move(done), true);
}

void GroupCommitWriter::durability_loop() {
  on_writer_thread = true;
  std::deque<Committed> group;
  // Everything committed since the last sync shares this one (each batch
  // whole; at most max_batch writes unless one batch alone is larger). It
  // does not wait for more: the writes answered by the last sync arrive
  // while this one runs and share the next.
  while (committed_.take(group, max_batch_, [](const Committed& batch) { return batch.writes.size(); })) {
    make_durable(group);
    writes_.release(group.size());
    group.clear();
  }
}

bool GroupCommitWriter::wal_is_current() const {
  struct stat open_file {}, named_file {};
  return wal_fd_ >= 0 && ::fstat(wal_fd_, &open_file) == 0 && ::stat((file_ + "-wal").c_str(), &named_file) == 0 &&
         open_file.st_ino == named_file.st_ino && open_file.st_dev == named_file.st_dev;
}

std::string GroupCommitWriter::sync_wal() {
  // One sync covers every frame written before it, whichever descriptor
  // wrote them. SQLite keeps its WAL file while the writer's connection is
  // open; should the name ever lead to another file, nothing is reported
  // durable, as the file SQLite writes can no longer be synced.
  if (wal_fd_ < 0) wal_fd_ = ::open((file_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (wal_fd_ < 0) return std::strerror(errno);
  if (!wal_is_current()) return "the WAL file was replaced";
  if (::fdatasync(wal_fd_) != 0) return std::strerror(errno);
  return {};
}

void GroupCommitWriter::make_durable(std::deque<Committed>& group) {
  const auto started = std::chrono::steady_clock::now();
  std::size_t committed_writes = 0;
  for (const auto& batch : group)
    if (batch.committed) committed_writes += batch.writes.size();
  bool durable = true;
  if (committed_writes > 0) {
    const std::string problem = sync_wal();
    durable = problem.empty();
    if (durable) {
      observer_.durable(committed_writes,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    } else {
      log_failure("wal_sync_failed", {{"error", problem}});
      observer_.failed();
    }
  }
  for (auto& batch : group)
    for (auto& write : batch.writes) write.finish(batch.committed && durable);
}

}  // namespace vorkan::server
