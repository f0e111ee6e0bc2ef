#include "server/store/pg_writer.h"

#include <algorithm>
#include <chrono>

#include "server/log/log.h"

namespace vorkan::server {
namespace {

// True on the writer thread: completions may still queue writes while stopping.
thread_local bool on_writer_thread = false;

}  // namespace

PgWriter::PgWriter(const std::string& conninfo, std::size_t queue_limit, CommitObserver observer,
                   std::size_t max_batch)
    : max_batch_(max_batch), observer_(std::move(observer)), db_(conninfo), writes_(queue_limit) {
  if (!observer_.durable) observer_.durable = [](std::size_t, double) {};
  if (!observer_.failed) observer_.failed = [] {};
  writer_ = std::thread([this] { writer_loop(); });
}

PgWriter::~PgWriter() { stop(); }

void PgWriter::stop() {
  if (!writes_.close()) return;
  writer_.join();
}

bool PgWriter::submit(Write write) { return writes_.push(std::move(write), on_writer_thread); }

void PgWriter::writer_loop() {
  on_writer_thread = true;
  std::deque<Write> batch;
  while (writes_.take(batch, max_batch_, [](const Write&) { return std::size_t{1}; })) {
    writes_.hold();
    run_batch(batch);
    batch.clear();
    writes_.release();
  }
}

PgWriter::Write PgWriter::command_write(PgCommand command, std::function<void(bool committed)> finish,
                                        std::function<void(const PgResult& result)> on_result) {
  Write write;
  write.apply = [command, on_result](PgConnection& db) {
    PgResult result = db.run(command);
    if (on_result) on_result(result);
    return true;
  };
  write.finish = std::move(finish);
  write.command = std::move(command);
  write.on_result = std::move(on_result);
  return write;
}

bool PgWriter::run_pipeline(std::deque<Write>& batch) {
  std::vector<Write*> writes;
  for (auto& write : batch) {
    if (!write.command) return false;
    writes.push_back(&write);
  }
  // Rows are locked in one order on every server (by the first parameter:
  // the path or key), so that two servers' batches over the same rows wait
  // for each other instead of deadlocking. The sort is stable: writes with
  // the same key (a PUT, then a delete of the same path) keep their order.
  static const std::optional<std::string> kNoKey;
  auto key = [](const Write* w) -> const std::optional<std::string>& {
    return w->command->values.empty() ? kNoKey : w->command->values[0];
  };
  std::stable_sort(writes.begin(), writes.end(), [&key](const Write* a, const Write* b) { return key(a) < key(b); });
  std::vector<const PgCommand*> commands;
  commands.reserve(writes.size());
  for (const Write* write : writes) commands.push_back(&*write->command);
  std::vector<PgResult> results;
  try {
    results = db_.run_pipeline(commands);
  } catch (const PgError& e) {
    if (!db_.healthy() || pg_is_retryable(e)) throw;
    return false;  // one of them failed on its own: the savepoints find which
  }
  // The batch is committed: what the writes make of their results cannot
  // send it round again.
  for (std::size_t i = 0; i < writes.size(); ++i)
    if (writes[i]->on_result) writes[i]->on_result(results[i]);
  return true;
}

std::vector<bool> PgWriter::run_transaction(std::deque<Write>& batch) {
  std::vector<bool> applied;
  applied.reserve(batch.size());
  db_.exec("BEGIN");
  for (auto& write : batch) {
    db_.exec("SAVEPOINT w");
    bool ok = false;
    try {
      ok = write.apply(db_);
    } catch (const PgError& e) {
      // The whole batch goes on a lost connection or a conflict with another
      // server's transaction; any other error is this write's alone.
      if (!db_.healthy() || pg_is_retryable(e)) throw;
      log_failure("write_failed", {{"error", e.what()}});
    }
    db_.exec(ok ? "RELEASE w" : "ROLLBACK TO w; RELEASE w");
    applied.push_back(ok);
  }
  db_.exec("COMMIT");
  return applied;
}

void PgWriter::run_batch(std::deque<Write>& batch) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<bool> applied;
  std::string problem;
  for (int attempt = 0; attempt < kAttempts && applied.empty(); ++attempt) {
    if (!db_.reconnect()) {
      problem = "the PostgreSQL server cannot be reached";
      break;
    }
    try {
      applied = run_pipeline(batch) ? std::vector<bool>(batch.size(), true) : run_transaction(batch);
    } catch (const PgError& e) {
      problem = e.what();
      if (db_.healthy()) {
        try {
          db_.exec("ROLLBACK");
        } catch (const PgError&) {
        }
      }
      if (!pg_is_retryable(e)) break;
    }
  }
  if (applied.empty()) {
    log_failure("commit_failed", {{"error", problem}, {"writes", std::to_string(batch.size())}});
    observer_.failed();
    for (auto& write : batch) write.finish(false);
    return;
  }
  observer_.durable(batch.size(), std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  for (std::size_t i = 0; i < batch.size(); ++i) batch[i].finish(applied[i]);
}

}  // namespace vorkan::server
