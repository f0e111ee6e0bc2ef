#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vorkan::server {

// Decodes the %XX escapes of a URL path or query piece (and '+' as space
// when asked); nullopt on a broken escape.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space = false);

}  // namespace vorkan::server
