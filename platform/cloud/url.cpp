/*
 * Builds server URLs by plain text joining. Only DocumentUrl encodes what it is given; JoinUrl
 * appends the path as it stands.
 */
#include "platform/cloud/url.h"

namespace cloud {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The unsigned byte keeps both indexes within 0 to 15: 0xE9 gives "%E9".
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string JoinUrl(std::string_view base_url, std::string_view path) {
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  std::string out(base_url);
  out += path;
  return out;
}

std::string DocumentUrl(std::string_view base_url, const std::vector<std::string>& segments) {
  std::string path = "/db/";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) path += '/';
    // Encoding each segment before joining turns a slash inside it into %2F, so it cannot add a
    // path level.
    path += PercentEncode(segments[i]);
  }
  return JoinUrl(base_url, path);
}

std::string UrlOrigin(std::string_view url) {
  std::size_t scheme_end = url.find("://");
  std::size_t host_start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  // The search starts past "://" so those slashes do not count; with no match, npos makes substr
  // keep everything.
  std::size_t path_start = url.find_first_of("/?#", host_start);
  return std::string(url.substr(0, path_start));
}

}  // namespace cloud
