#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vorkan::server {

// URL-safe base64 without padding.
std::string base64url_encode(std::string_view bytes);

// Decodes URL-safe base64 (padding optional); nullopt when malformed.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace vorkan::server
