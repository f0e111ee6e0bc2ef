#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorkan::server {

// The top-level members of a JSON object as slices of its text, so members
// can be replaced while every other value keeps its exact bytes.
struct RawMember {
  std::string_view key_text;    // the key with its quotes, as written
  std::string key;              // the decoded key
  std::string_view value_text;  // the value as written, without surrounding spaces
};

// Splits a valid JSON object's text into members; nullopt when text is not an object.
std::optional<std::vector<RawMember>> split_object(std::string_view text);

// Writes the members back compactly in order, replacing the value of each key
// found in `replacements` (pairs of key and new value text) and appending the
// replacements whose keys were not present.
std::string join_object(const std::vector<RawMember>& members,
                        const std::vector<std::pair<std::string, std::string>>& replacements);

}  // namespace vorkan::server
