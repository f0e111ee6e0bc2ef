/*
 * Runs a private PostgreSQL cluster in a temporary folder by calling initdb, pg_ctl, createdb and
 * psql as child processes. The constructor finds the programs, gives the folder to the cluster's
 * owner when run as root, creates the cluster and starts it; a step that fails ends construction
 * and leaves its reason in problem_. Every program call goes through RunTool, so a later failure
 * also turns Running() false, and no later success clears it. Clients reach the cluster through
 * the Unix socket in the same folder.
 */
#include "tests/integration/support/postgres_server.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "tests/integration/support/process.h"

namespace integration_test {
namespace {

constexpr auto kToolTimeout = std::chrono::seconds(120);
constexpr const char* kUser = "vorkan";
// PostgreSQL refuses to run as root: as root the cluster belongs to the
// postgres user that Debian's package makes, and its programs run as it.
constexpr const char* kClusterOwner = "postgres";
constexpr const char* kRunUser = "/usr/sbin/runuser";

// Not owned: whoever sets it must set it back to null before the server is destroyed.
PostgresServer* shared = nullptr;

}  // namespace

PostgresServer* SharedPostgres() { return shared; }
void SetSharedPostgres(PostgresServer* server) { shared = server; }

std::optional<std::filesystem::path> PostgresServer::BinaryFolder() {
  if (const char* bin = std::getenv("VORKAN_PG_BIN"); bin && *bin) return std::filesystem::path(bin);
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  // With an error code, a missing folder yields an empty iteration instead of an exception, so
  // `found` stays empty and the result is nullopt.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
    if (std::filesystem::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
  if (found.empty()) return std::nullopt;
  // The newest major version (directory names are version numbers).
  return *std::max_element(found.begin(), found.end(), [](const auto& a, const auto& b) {
    // Compared as numbers, because as text "9" would sort after "16". The name is that of bin's
    // parent: /usr/lib/postgresql/16/bin gives 16.
    return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
  });
}

bool PostgresServer::RunTool(const std::string& tool, const std::vector<std::string>& args, std::string* out) const {
  const std::string binary = (bin_ / tool).string();
  std::vector<std::string> full = args;
  std::string program = binary;
  if (::geteuid() == 0) {
    // The "--" ends runuser's own options, so that those in `args`, such as -D, reach the
    // PostgreSQL program.
    full.insert(full.begin(), {"-u", kClusterOwner, "--", binary});
    program = kRunUser;
  }
  // Errors are merged into the output because that output becomes the text of problem_.
  ProcessResult result = RunProcess(program, full, {}, kToolTimeout, ErrorOutput::kMerged);
  // Handed over before the exit code is looked at, so after a failure the caller gets the
  // program's error text.
  if (out) *out = result.out;
  if (result.exit_code == 0) return true;
  problem_ = tool + " failed (exit " + std::to_string(result.exit_code) + "): " +
                                                result.out.substr(0, 2000);
  return false;
}

PostgresServer::PostgresServer() {
  auto bin = BinaryFolder();
  if (!bin) {
    problem_ = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; scripts/setup installs it)";
    return;
  }
  bin_ = *bin;
  if (::geteuid() == 0) {
    const passwd* owner = ::getpwnam(kClusterOwner);
    if (!owner || ::access(kRunUser, X_OK) != 0) {
      problem_ = "running as root needs the postgres user and runuser to start PostgreSQL";
      return;
    }
    // Must come before initdb, which runs as the postgres user and has to create "cluster" inside
    // this folder.
    if (::chown(folder_.path().c_str(), owner->pw_uid, owner->pw_gid) != 0) {
      problem_ = "cannot hand the cluster's folder to the postgres user";
      return;
    }
  }
  const std::string data = (folder_.path() / "cluster").string();
  if (!RunTool("initdb", {"--data-checksums", "--auth=trust", "--username", kUser, "--encoding=UTF8",
                          "--no-instructions", "-D", data}))
    return;
  Start();
}

void PostgresServer::Start() {
  // Only the Unix socket in the folder: nothing listens on TCP.
  const std::string options = "-k " + folder_.path().string() + " -c listen_addresses='' -c max_connections=300";
  // With -w, pg_ctl returns once the server accepts connections or 60 s have passed. That is less
  // than kToolTimeout, so pg_ctl can report the failure itself before it is cut off.
  RunTool("pg_ctl", {"-D", (folder_.path() / "cluster").string(), "-o", options, "-l",
                     (folder_.path() / "server.log").string(), "-w", "-t", "60", "start"});
}

void PostgresServer::StopImmediately() {
  // An immediate stop writes no shutdown checkpoint, so the next Start() goes through crash
  // recovery from the write-ahead log.
  RunTool("pg_ctl", {"-D", (folder_.path() / "cluster").string(), "-m", "immediate", "-w", "stop"});
}

PostgresServer::~PostgresServer() {
  // An empty bin_ means construction ended early, and no postmaster.pid means nothing is running,
  // as after StopImmediately(). The folder goes after this body, when folder_ is destroyed.
  if (!bin_.empty() && std::filesystem::exists(folder_.path() / "cluster" / "postmaster.pid"))
    RunTool("pg_ctl", {"-D", (folder_.path() / "cluster").string(), "-m", "fast", "-w", "stop"});
}

std::string PostgresServer::CreateDatabase() {
  std::string name;
  {
    // The lock covers just the counter, so several createdb runs may overlap, each with its own
    // name.
    std::lock_guard lock(mutex_);
    name = "vorkan_test_" + std::to_string(++databases_);
  }
  RunTool("createdb", {"-h", folder_.path().string(), "-U", kUser, name});
  return name;
}

std::string PostgresServer::ConnectionUrl(const std::string& name) const {
  // No host stands between the slashes; libpq takes a `host` that is an absolute path as the
  // folder of the Unix socket.
  return "postgresql:///" + name + "?host=" + folder_.path().string() + "&user=" + kUser;
}

std::string PostgresServer::Sql(const std::string& name, const std::string& sql) const {
  std::string out;
  // -X keeps a personal psqlrc from changing the output, and ON_ERROR_STOP turns a failed
  // statement into a non-zero exit, which RunTool records.
  RunTool("psql", {"-h", folder_.path().string(), "-U", kUser, "-d", name, "-X", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                   "-c", sql},
          &out);
  return out;
}

}  // namespace integration_test
