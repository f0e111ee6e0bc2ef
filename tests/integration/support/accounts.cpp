/*
 * Supplies tests with account data for the real server: distinct e-mail addresses, an admin key on
 * disk, and parsing of the result lines that bots print.
 */
#include "tests/integration/support/accounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <regex>

namespace integration_test {

std::string UniqueEmail(const std::string& tag) {
  static std::atomic<int> n{0};
  return tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + "@example.test";
}

AdminKeyFile::AdminKeyFile() {
  std::random_device device;
  for (int i = 0; i < 32; ++i) key_ += "0123456789abcdef"[device() % 16];
  const std::filesystem::path file = Path();
  std::ofstream(file) << key_ << "\n";
  ::chmod(file.c_str(), 0600);
}

std::optional<OkLine> ParseOk(const std::string& line) {
  static const std::regex form(
      R"re(ok uid=(\S+) uID=(\S*) fish=(-?\d+) diamonds=(-?\d+) type=(\S*) gender=([MF?]) country=(-?\d+) avatar=(-?\d+) name="(.*)")re");
  std::smatch m;
  if (!std::regex_match(line, m, form)) return std::nullopt;
  // The groups follow the printed line, not the struct: type is group 5 and name group 9, while
  // the four numbers are groups 3, 4, 7 and 8.
  return OkLine{m[1], m[2], m[5], m[9], std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[7]), std::stoi(m[8]), m[6].str()[0]};
}

std::string UidOf(const std::string& line) {
  const std::string prefix = "ok uid=";
  if (line.rfind(prefix, 0) != 0) return "";
  // With no space after the id, the oversized count is clamped and the rest of the line is
  // returned.
  return line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
}

std::string ErrorLine(const std::string& key) { return "error key=\"" + key + "\""; }

}  // namespace integration_test
