#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace vorkan::server {

inline constexpr int kMaxJsonDepth = 512;

// True when text, to its last byte, is one valid JSON value nested no deeper
// than kMaxJsonDepth.
bool is_valid_json(std::string_view text);

// Parses text into an insertion-ordered tree; nullopt when invalid or too deep.
std::optional<nlohmann::ordered_json> parse_json(std::string_view text);

}  // namespace vorkan::server
