/*
 * Cuts an object's text into its members without re-encoding the values, and builds a new object
 * from such members with some values swapped. split_object walks the text with one index that the
 * skip helpers move past spaces, strings and values; only the keys are decoded. The members'
 * slices point into the text given, which must outlive them through join_object.
 */
#include "server/store/raw_object.h"

#include <nlohmann/json.hpp>

namespace vorkan::server {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_space(std::string_view t, std::size_t& i) {
  while (i < t.size() && is_space(t[i])) ++i;
}

// Moves i past one string starting at its opening quote; false when unterminated.
bool skip_string(std::string_view t, std::size_t& i) {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') ++i;
    else if (t[i] == '"') {
      ++i;
      return true;
    }
  }
  return false;
}

// Moves i past one value of already validated JSON.
bool skip_value(std::string_view t, std::size_t& i) {
  if (i >= t.size()) return false;
  if (t[i] == '"') return skip_string(t, i);
  if (t[i] == '{' || t[i] == '[') {
    int depth = 0;
    while (i < t.size()) {
      char c = t[i];
      if (c == '"') {
        // Strings are passed whole, so a bracket inside one, as in ["]"], does not change the
        // depth.
        if (!skip_string(t, i)) return false;
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') {
        if (--depth == 0) {
          ++i;
          return true;
        }
      }
      ++i;
    }
    return false;
  }
  while (i < t.size() && !is_space(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
  return true;
}

}  // namespace

std::optional<std::vector<RawMember>> split_object(std::string_view t) {
  std::vector<RawMember> members;
  std::size_t i = 0;
  skip_space(t, i);
  if (i >= t.size() || t[i] != '{') return std::nullopt;
  ++i;
  skip_space(t, i);
  if (i < t.size() && t[i] == '}') return members;
  while (i < t.size()) {
    skip_space(t, i);
    if (i >= t.size() || t[i] != '"') return std::nullopt;
    std::size_t key_start = i;
    if (!skip_string(t, i)) return std::nullopt;
    RawMember m;
    m.key_text = t.substr(key_start, i - key_start);
    auto key = nlohmann::json::parse(m.key_text, nullptr, false);
    if (!key.is_string()) return std::nullopt;
    m.key = key.get<std::string>();
    skip_space(t, i);
    if (i >= t.size() || t[i] != ':') return std::nullopt;
    ++i;
    skip_space(t, i);
    std::size_t value_start = i;
    if (!skip_value(t, i)) return std::nullopt;
    m.value_text = t.substr(value_start, i - value_start);
    members.push_back(std::move(m));
    skip_space(t, i);
    // After a comma the loop demands another key, so {"a":1,} gives nullopt.
    if (i < t.size() && t[i] == ',') {
      ++i;
      continue;
    }
    if (i < t.size() && t[i] == '}') return members;
    return std::nullopt;
  }
  return std::nullopt;
}

std::string join_object(const std::vector<RawMember>& members,
                        const std::vector<std::pair<std::string, std::string>>& replacements) {
  std::string out = "{";
  std::vector<bool> used(replacements.size(), false);
  for (const auto& m : members) {
    // A size above 1 means a member already follows the opening brace, so a comma is due.
    if (out.size() > 1) out += ',';
    out += m.key_text;
    out += ':';
    bool replaced = false;
    // Decoded keys are compared; a key that occurs twice in members has its value replaced both
    // times.
    for (std::size_t r = 0; r < replacements.size(); ++r) {
      if (replacements[r].first == m.key) {
        out += replacements[r].second;
        used[r] = true;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += m.value_text;
  }
  for (std::size_t r = 0; r < replacements.size(); ++r) {
    if (used[r]) continue;
    if (out.size() > 1) out += ',';
    // New keys are plain text and get quoted and escaped here; the value is copied as is and must
    // already be JSON.
    out += nlohmann::json(replacements[r].first).dump();
    out += ':';
    out += replacements[r].second;
  }
  out += '}';
  return out;
}

}  // namespace vorkan::server
