#pragma once
// Building the URLs of server calls.

#include <string>
#include <string_view>
#include <vector>

namespace cloud {

// Percent-encodes the UTF-8 bytes of one path segment or query value:
// letters, digits and "-._~" stay, every other byte becomes %XX.
std::string PercentEncode(std::string_view text);

// base + "/db/" + the encoded segments joined with '/'.
std::string DocumentUrl(std::string_view base_url, const std::vector<std::string>& segments);

// base without trailing slashes + path ("/auth/signin").
std::string JoinUrl(std::string_view base_url, std::string_view path);

// "scheme://host:port" of an absolute URL (the whole text when it has no path).
std::string UrlOrigin(std::string_view url);

}  // namespace cloud
