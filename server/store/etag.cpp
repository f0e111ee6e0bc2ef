#include "server/store/etag.h"

#include <cstdint>
#include <string_view>

namespace vorkan::server {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::size_t kVersionDigits = 16;

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The version of a quoted ETag as etag_of writes it; nullopt for anything else.
std::optional<DocumentVersion> version_of(std::string_view tag) {
  if (tag.size() != kVersionDigits + 2 || tag.front() != '"' || tag.back() != '"') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : tag.substr(1, kVersionDigits)) {
    const auto digit = kHexDigits.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    value = value << 4 | digit;
  }
  return static_cast<DocumentVersion>(value);
}

}  // namespace

std::string etag_of(DocumentVersion version) {
  std::string tag(kVersionDigits + 2, '"');
  auto value = static_cast<std::uint64_t>(version);
  for (std::size_t i = kVersionDigits; i > 0; --i, value >>= 4) tag[i] = kHexDigits[value & 0xf];
  return tag;
}

std::optional<Precondition> precondition_of(const std::optional<std::string>& if_match,
                                            const std::optional<std::string>& if_none_match) {
  if (if_match && if_none_match) return std::nullopt;
  if (if_none_match) {
    if (trimmed(*if_none_match) != "*") return std::nullopt;
    return Precondition{Precondition::Absent};
  }
  if (!if_match) return Precondition{};
  const std::string_view tag = trimmed(*if_match);
  if (tag == "*") return Precondition{Precondition::Exists};
  const auto version = version_of(tag);
  if (!version) return std::nullopt;
  return Precondition{Precondition::Matches, *version};
}

}  // namespace vorkan::server
