#include "server/store/json_check.h"

namespace vorkan::server {
namespace {

// Deepest bracket nesting outside strings; stops counting once past the limit.
bool depth_within_limit(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // The character after a backslash is skipped, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // 512 open brackets pass, the 513th fails.
      if (++depth > kMaxJsonDepth) return false;
    } else if (c == ']' || c == '}') {
      // Unbalanced text may take this below zero; the parser, which runs next, rejects it.
      --depth;
    }
  }
  return true;
}

// The parser's lexer takes a NUL byte for the end of its input and would pass
// whatever follows one; no JSON text holds a raw NUL (not even in a string),
// so a text with one is refused before it is parsed.
bool checkable(std::string_view text) {
  return text.find('\0') == std::string_view::npos && depth_within_limit(text);
}

}  // namespace

bool is_valid_json(std::string_view text) {
  return checkable(text) && nlohmann::json::accept(text.begin(), text.end());
}

std::optional<nlohmann::ordered_json> parse_json(std::string_view text) {
  if (!checkable(text)) return std::nullopt;
  auto value = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace vorkan::server
