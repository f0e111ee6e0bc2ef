#pragma once
// The key=value fields of a bot's result line ("race: result=win opponent=…
// opponent_name="Omar Ali" …"): a quoted value may hold spaces and comes
// without its quotes; words without '=' (the line's label) are skipped.

#include <map>
#include <sstream>
#include <string>

namespace integration_test {

inline std::map<std::string, std::string> ResultFields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos) continue;
    std::string value = word.substr(eq + 1);
    if (!value.empty() && value.front() == '"') {
      while (value.size() < 2 || value.back() != '"') {
        std::string more;
        if (!(words >> more)) break;
        value += " " + more;
      }
      value = value.substr(1, value.size() - 2);
    }
    fields[word.substr(0, eq)] = value;
  }
  return fields;
}

}  // namespace integration_test
