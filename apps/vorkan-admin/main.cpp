// vorkan-admin: developers' tool for the server's data.
//
//   vorkan-admin gift put --code CODE --card-id ID --admin-key-file FILE
//   vorkan-admin export --path User --out FILE --admin-key-file FILE
//   vorkan-admin stats --export FILE --pattern TEXT
//   vorkan-admin ads stats --admin-key-file FILE
//   vorkan-admin operator add NAME --console URL --admin-key-file FILE   (password on the terminal or stdin)
//   vorkan-admin check DIR
//
// Each command prints one result line on stdout ("ok ...") or one error line
// on stderr ("vorkan-admin: ...") and exits non-zero; `check` prints one line
// per part of the store and exits 0 (sound), 1 (damaged) or 2. The admin key is read
// from its file and only ever sent in the Authorization header.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/vorkan-admin/admin_tool.h"
#include "apps/vorkan-admin/migrate_command.h"
#include "apps/vorkan-admin/store_check.h"
#include "vorkan_version.h"
#include "platform/cloud/config.h"

namespace {

// Stats refuses a larger file before reading it, because it holds the whole export in memory as
// one string. A file of exactly this size still passes.
constexpr std::uintmax_t kLargestExportFile = 1024u * 1024u * 1024u;

// The operator console's address when --console is not given: $VORKAN_CONSOLE, else none.
std::string DefaultConsoleUrl() {
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  const char* url = std::getenv("VORKAN_CONSOLE");
  return url ? url : "";
}

// Values shared by the commands, except that migrate has its own two strings in main. main binds
// the options to these fields, parsing overwrites the ones given on the command line, and the
// command functions read them. An initializer here is the option's default and runs before
// parsing, whichever command is asked for.
struct Options {
  std::string server = admin::DefaultServerUrl();
  std::string admin_key_file;
  double timeout_seconds = 30;
  admin::GiftSeed gift;
  std::string export_path = "User";
  std::string export_out;
  std::string stats_export;
  std::string stats_pattern;
  std::string check_dir;
  std::string operator_name;
  std::string console_url = DefaultConsoleUrl();
};

// `text` in double quotes, with quotes and backslashes escaped.
std::string Quoted(const std::string& text) {
  // The escaping lets a value with spaces or quotes stay one field of a result line: a"b comes out
  // as "a\"b".
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Returns the exit code so that a command can end with "return Fail(...)". The message is passed
// as an argument of %s, so a percent sign in a path or a server's reply is printed as it is.
int Fail(const std::string& message) {
  std::fprintf(stderr, "vorkan-admin: %s\n", message.c_str());
  return 1;
}

// The store with the admin key, or the reason there is none.
std::unique_ptr<admin::AdminStore> OpenStore(const Options& o, const char* command, std::string* error) {
  // A key file given on the command line wins; the steps below only fill in an empty one or
  // explain why it is empty.
  std::filesystem::path key_file = o.admin_key_file;
  // The local server of scripts/play keeps its key beside its data.
  if (key_file.empty() && o.server == admin::RunningLocalServerOfThisUser()) key_file = admin::LocalAdminKeyFile();
  // With no local server running, the optional compared above equals no URL and the key file stays
  // empty. If the address is also the default one, the useful advice is to start the server; any
  // other address falls through to the general message that asks for a key file.
  if (key_file.empty() && !admin::RunningLocalServerOfThisUser() && o.server == cloud::kDefaultServerUrl) {
    *error = "no local server runs on " + admin::LocalAdminKeyFile().parent_path().string() +
             ": start the server first: scripts/play --server (for another server give --server URL and "
             "--admin-key-file FILE)";
    return nullptr;
  }
  if (key_file.empty()) {
    *error = std::string(command) + " needs --admin-key-file FILE (the key file the server was started with)";
    return nullptr;
  }
  // Tested before the key is read, so a malformed address never reaches a client that holds the
  // key.
  if (!cloud::IsServerUrl(o.server)) {
    *error = "--server: expected an http:// or https:// URL, got " + Quoted(o.server);
    return nullptr;
  }
  auto key = admin::ReadAdminKeyFile(key_file, error);
  // The reason is already in error, written by ReadAdminKeyFile.
  if (!key) return nullptr;
  // Fractions of a second are kept down to the millisecond: 2.5 becomes 2500 ms. The range check
  // on --timeout in main bounds the result to 100 to 3600000 ms.
  auto timeout = std::chrono::milliseconds(static_cast<long long>(o.timeout_seconds * 1000));
  return std::make_unique<admin::AdminStore>(o.server, std::move(*key), timeout);
}

int GiftPut(const Options& o) {
  std::string error;
  // The document is built before the store is opened, so a bad code or card ID is reported without
  // a key file or a request.
  auto doc = admin::GiftDocumentFor(o.gift, &error);
  if (!doc) return Fail(error);
  auto store = OpenStore(o, "gift put", &error);
  if (!store) return Fail(error);
  if (!store->Write(doc->path, doc->json, &error)) return Fail("the gift was not stored: " + error);
  // Goes to stderr, which leaves the "ok gift" line as the only output on stdout for scripts.
  std::fprintf(stderr, "Save Gift Is Completed!\n");
  std::printf("ok gift key=%s card-id=%s\n", Quoted(doc->key).c_str(), Quoted(o.gift.card_id).c_str());
  return 0;
}

int Export(const Options& o) {
  std::string error;
  auto store = OpenStore(o, "export", &error);
  if (!store) return Fail(error);
  std::optional<std::string> value;
  // A failed read and a node with nothing stored are different results: the first returns false
  // and ends here, the second succeeds and leaves value absent.
  if (!store->Read(o.export_path, &value, &error)) return Fail("the export failed: " + error);
  // A node with nothing stored exports as an empty object.
  const std::string text = value.value_or("{}");
  // The "ok" line is printed only after the file is written, so a script can take it as proof that
  // the export exists.
  if (!admin::WriteExportFile(o.export_out, text, &error)) return Fail(error);
  std::printf("ok export path=%s records=%lld bytes=%zu out=%s\n", Quoted(o.export_path).c_str(),
              admin::MemberCount(text), text.size(), Quoted(o.export_out).c_str());
  return 0;
}

int Stats(const Options& o) {
  std::error_code ec;
  // The error_code overload reports a missing or unreadable path through ec instead of throwing,
  // which nothing in this function would catch.
  auto size = std::filesystem::file_size(o.stats_export, ec);
  if (ec) return Fail("cannot read the export " + o.stats_export + ": " + ec.message());
  if (size > kLargestExportFile) return Fail("the export " + o.stats_export + " is larger than 1 GiB");
  std::ifstream in(o.stats_export, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // The buffer iterators above do not set the stream's own flags, so this catches a file that
  // could not be opened, for example one whose size is readable but whose contents are not.
  if (!in && !in.eof()) return Fail("cannot read the export " + o.stats_export);
  std::string error;
  auto count = admin::CountPattern(text, o.stats_pattern, &error);
  if (!count) return Fail(o.stats_export + ": " + error);
  std::string line = "ok stats pattern=" + Quoted(o.stats_pattern) + " matches=" + std::to_string(count->matches);
  // Both record counts are optional and apply only to an export that is an object. For other JSON
  // the line ends after matches. With 5 matches spread over 3 of 10 members it reads matches=5
  // records=3 of=10.
  if (count->records) {
    line += " records=" + std::to_string(*count->records_matching) + " of=" + std::to_string(*count->records);
  }
  std::printf("%s\n", line.c_str());
  return 0;
}

int AdsStats(const Options& o) {
  std::string error;
  auto store = OpenStore(o, "ads stats", &error);
  if (!store) return Fail(error);
  std::string json;
  if (!store->AdStats(&json, &error)) return Fail("the ad stats could not be read: " + error);
  // The whole reply is turned into lines before the first is printed, so a malformed reply gives
  // an error and no partial output.
  auto lines = admin::AdStatsLines(json, &error);
  if (!lines) return Fail(error);
  for (const auto& line : *lines) std::printf("%s\n", line.c_str());
  return 0;
}

int OperatorAdd(const Options& o) {
  std::string error;
  // This address is separate from --server: the key file is looked up for --server, while the
  // operator request goes to the console address.
  if (!cloud::IsServerUrl(o.console_url))
    return Fail("operator add needs --console http://HOST:PORT, the server's operator address (it prints it as "
                "'operator console on http://HOST:PORT/console/')");
  auto store = OpenStore(o, "operator add", &error);
  if (!store) return Fail(error);
  // Asked for last, so nobody types a password only to learn that the address or the key file was
  // wrong.
  auto password = admin::ReadOperatorPassword(&error);
  if (!password) return Fail(error);
  if (!store->PutOperator(o.console_url, o.operator_name, *password, &error))
    return Fail("the operator was not added: " + error);
  std::printf("ok operator name=%s\n", Quoted(o.operator_name).c_str());
  return 0;
}

int Check(const Options& o) {
  // The step under way, on one line rewritten in place, when a person watches.
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  // The carriage return and the erase-to-end-of-line code replace the previous step's text.
  // Without a terminal nothing is written, which keeps these codes out of logs and pipes.
  auto progress = [terminal](const std::string& step) {
    if (terminal) std::fprintf(stderr, "\r\033[Kchecking %s", step.c_str());
  };
  const admin::StoreCheckResult result = admin::CheckStore(o.check_dir, progress);
  // Wipes the last progress text so that the result lines do not start behind it.
  if (terminal) std::fprintf(stderr, "\r\033[K");
  // Code 2 means that nothing was checked: there is only error to print and no lines. With 0 or 1
  // the lines go to stdout and the code is passed on as it is.
  if (result.exit_code == 2) {
    std::fprintf(stderr, "vorkan-admin: %s\n", result.error.c_str());
    return 2;
  }
  for (const auto& line : result.lines) std::printf("%s\n", line.c_str());
  return result.exit_code;
}

}  // namespace

// The first word of the command line that names no command (at its place
// among the commands), if there is one: the values of options are skipped.
std::optional<std::string> UnknownCommand(const CLI::App& cli, int argc, char** argv) {
  // The walk starts at the top and goes down one level for each command word it recognises. In
  // "--server URL gift putt" the option and its value are skipped, gift leads down, and putt
  // matches nothing there and is returned.
  const CLI::App* level = &cli;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.rfind('-', 0) == 0) {
      // find gives npos when there is no equals sign, and substr then keeps the whole word.
      const std::string name = word.substr(0, word.find('='));
      const CLI::Option* option = level->get_option_no_throw(name);
      // A flag has type size 0 and takes no value, and the --name=value form carries its value in
      // the same word. Only the remaining form uses up the next word.
      if (option && option->get_type_size() != 0 && word.find('=') == std::string::npos) ++i;  // its value
      continue;
    }
    const CLI::App* sub = nullptr;
    // The filter that accepts everything is needed because get_subcommands without one lists just
    // the commands already parsed, and this runs after a parse that failed.
    for (const CLI::App* s : level->get_subcommands([](const CLI::App*) { return true; }))
      if (s->get_name() == word) sub = s;
    // A level without subcommands is a complete command, so an extra word there is an argument
    // such as NAME or DIR. The result is then absent and the parser's own message is shown.
    if (!sub) return level->get_subcommands([](const CLI::App*) { return true; }).empty() ? std::nullopt
                                                                                          : std::optional(word);
    level = sub;
  }
  return std::nullopt;
}

int main(int argc, char** argv) {
  // Must outlive the parsing, since the options below keep references to its fields.
  Options o;
  CLI::App cli{"vorkan-admin: developers' tool for the data of a vorkan-server"};
  cli.set_version_flag("--version", vorkan::VersionLine("vorkan-admin"), "print the version and exit");
  // Exactly one command has to be given. The groups gift, ads and operator ask the same of their
  // own subcommands, so after a successful parse one of the leaf commands tested at the end was
  // chosen.
  cli.require_subcommand(1);
  cli.add_option("--server", o.server,
                 "server URL (default: $VORKAN_SERVER, else the local server of scripts/play when it runs, else "
                 "http://127.0.0.1:47400)")
      ->capture_default_str();
  cli.add_option("--admin-key-file", o.admin_key_file,
                 "file holding the admin key, the same file as the server's --admin-key-file (needed by gift put and "
                 "export; default for the local server of scripts/play: its admin.key; the key is never printed)");
  cli.add_option("--timeout", o.timeout_seconds, "seconds to wait for each reply of the server")
      ->check(CLI::Range(0.1, 3600.0))
      ->capture_default_str();

  CLI::App* gift = cli.add_subcommand("gift", "gift cards under GiftsID/");
  gift->require_subcommand(1);
  // Lets an option that this level does not know be handed to its parent. The leaf below needs it
  // as well, so that --admin-key-file can follow "gift put" and climb through both levels to the
  // top.
  gift->fallthrough();
  CLI::App* put = gift->add_subcommand("put", "stores a gift card under the key of CODE (lower-cased, then shaped)");
  put->fallthrough();
  put->add_option("--code", o.gift.code, "the code players type")->required();
  put->add_option("--card-id", o.gift.card_id, "the card ID (one of the three the game grants)")->required();
  put->add_flag("--limited", o.gift.limited, "the card's Limited field (not interpreted by the game)");
  put->add_option("--members", o.gift.members, "the card's Members field (not interpreted by the game)");
  put->add_option("--as-test", o.gift.as_test, "an entry of the card's AsTest list (repeatable; not interpreted)");
  put->add_flag("--any-card-id", o.gift.any_card_id, "store a card ID the game does not know (it grants nothing)");

  CLI::App* exporter = cli.add_subcommand("export", "writes the JSON of a node or document to a local file");
  exporter->fallthrough();
  exporter->add_option("--path", o.export_path, "the node to export (User: every profile, as {uid: record, ...})")
      ->capture_default_str();
  exporter->add_option("--out", o.export_out, "the file to write (replaced; readable by its owner only)")->required();

  CLI::App* stats = cli.add_subcommand("stats", "counts the matches of a text in a local export");
  stats->fallthrough();
  stats->add_option("--export", o.stats_export, "the export file (from vorkan-admin export)")->required();
  stats->add_option("--pattern", o.stats_pattern, "the literal text to count, e.g. '\"Gender\":77'")->required();

  CLI::App* ads = cli.add_subcommand("ads", "the server's ad service");
  ads->require_subcommand(1);
  ads->fallthrough();
  CLI::App* ad_stats =
      ads->add_subcommand("stats", "prints the ad service's counts per ad unit and format (one line each)");
  ad_stats->fallthrough();

  CLI::App* operators = cli.add_subcommand("operator", "the operators of the server's console");
  operators->require_subcommand(1);
  operators->fallthrough();
  CLI::App* operator_add = operators->add_subcommand(
      "add", "adds an operator of the console, or sets its password (read from the terminal, or a line of stdin)");
  operator_add->fallthrough();
  operator_add->add_option("NAME", o.operator_name, "the operator's name (letters, digits, '.', '-', '_')")
      ->required();
  operator_add->add_option("--console", o.console_url,
                           "the server's operator address, http://HOST:PORT (default: $VORKAN_CONSOLE); the server "
                           "prints it as 'operator console on ...'");

  // Bound by reference like the fields of Options, so these must live until Migrate is called.
  std::string migrate_from, migrate_to;
  CLI::App* migrate = cli.add_subcommand(
      "migrate", "copies a SQLite store into PostgreSQL and verifies it (the server stopped; run again to go on)");
  migrate->fallthrough();
  migrate->add_option("--from", migrate_from, "sqlite:DIR, the server's data folder")->required();
  migrate->add_option("--to", migrate_to, "postgresql://... connection string of the target database")->required();

  // Left without fallthrough: the check works on a folder directly, so --server or
  // --admin-key-file written after it is a usage error.
  CLI::App* check = cli.add_subcommand(
      "check", "checks a stopped server's store: WAL frames, tables, indexes and row checksums (exit 0 sound, "
               "1 damaged, 2 usage)");
  check->add_option("DIR", o.check_dir, "the server's data folder (its --data)")->required();

  // --help lists every command's flags, not only the commands.
  cli.footer([put, exporter, stats, ad_stats, operator_add, migrate, check] {
    return "\nCommands and their flags:\n\n" + put->help("vorkan-admin gift") + "\n" + exporter->help("vorkan-admin") +
           "\n" + stats->help("vorkan-admin") + "\n" + ad_stats->help("vorkan-admin ads") + "\n" +
           operator_add->help("vorkan-admin operator") + "\n" + migrate->help("vorkan-admin") + "\n" +
           check->help("vorkan-admin");
  });

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version arrive as ParseError too. They begin with a dash and take no value, so
    // the search passes over them and they reach cli.exit below.
    if (auto unknown = UnknownCommand(cli, argc, argv)) {
      std::fprintf(stderr, "vorkan-admin: unknown command \"%s\" (commands: gift put, export, stats, ads stats, operator add, migrate, check)\n",
                   unknown->c_str());
      return 2;
    }
    // --help and --version end with 0; a usage error with 2.
    return cli.exit(e) == 0 ? 0 : 2;
  }
  // Only leaf commands are tested, because a parsed group such as gift always comes with its
  // parsed subcommand.
  if (put->parsed()) return GiftPut(o);
  if (exporter->parsed()) return Export(o);
  if (stats->parsed()) return Stats(o);
  if (ad_stats->parsed()) return AdsStats(o);
  if (operator_add->parsed()) return OperatorAdd(o);
  // Needs neither the server nor the admin key, as it opens both databases itself.
  if (migrate->parsed()) return admin::Migrate(migrate_from, migrate_to);
  if (check->parsed()) return Check(o);
  return Fail("no command given; see --help");
}
