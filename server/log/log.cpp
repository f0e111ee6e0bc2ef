/*
 * Builds one failure line in memory, quoting and cleaning each field value, and writes it to
 * stderr in a single call.
 */
#include "server/log/log.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace vorkan::server {
namespace {

// Control bytes become '?', so a value holding a newline cannot start a second log line; bytes
// from 0x80 up pass unchanged.
void append_value(std::string& out, std::string_view value) {
  out += '"';
  for (unsigned char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace

void log_failure(std::string_view event, std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  std::string line = "ts=" + std::to_string(now.count()) + " level=warn event=";
  line += event;
  for (const auto& [key, value] : fields) {
    line += ' ';
    line += key;
    line += '=';
    // The cut counts bytes before escaping, so the quoted text can be longer than 200.
    append_value(line, value.substr(0, 200));
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace vorkan::server
