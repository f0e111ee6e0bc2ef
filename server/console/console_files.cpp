/*
 * Answers requests for the console's page and bundle from disk, with a plain-text 404 for what
 * cannot be served. page and asset choose the path, asset after checking the name, and both end in
 * file, which checks kind and size, reads the whole file into the body and takes the media type
 * from the extension.
 */
#include "server/console/console_files.h"

#include <fstream>
#include <iterator>

namespace vorkan::server {
namespace {

// The body is held in memory whole, hence a cap: 33554432 bytes, and a file of exactly that size
// is still served.
constexpr std::uintmax_t kLargestFile = 32u * 1024u * 1024u;

Response plain_not_found(std::string_view text) {
  Response r;
  r.status = 404;
  r.content_type = "text/plain; charset=utf-8";
  r.body = std::string(text);
  r.error_reason = "console file not found";
  return r;
}

// A plain file name: letters, digits, '.', '-' and '_', not starting with a dot.
bool is_plain_name(std::string_view name) {
  // Refusing a leading dot also rules out ".."; slashes fail the character check below, so a name
  // cannot leave assets/.
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::string_view console_media_type(std::string_view name) {
  struct Type {
    std::string_view extension, media;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"}, {".map", "application/json; charset=utf-8"},
      {".svg", "image/svg+xml"}, {".png", "image/png"}, {".ico", "image/x-icon"},
      {".woff2", "font/woff2"}, {".woff", "font/woff"}, {".txt", "text/plain; charset=utf-8"},
  };
  // The dot belongs to the extension, so app.mjs does not match .js. Case counts: APP.JS gets the
  // default type.
  for (const auto& type : kTypes)
    if (name.ends_with(type.extension)) return type.media;
  return "application/octet-stream";
}

Response ConsoleFiles::page() const {
  if (!std::filesystem::is_directory(folder_))
    return plain_not_found("The operator console is not built: its files are not in " + folder_.string() +
                           ". Build the console, or start the server with --console-files DIR.\n");
  return file(folder_ / "index.html");
}

Response ConsoleFiles::asset(std::string_view name) const {
  if (!is_plain_name(name)) return plain_not_found("No such file.\n");
  return file(folder_ / "assets" / std::string(name));
}

Response ConsoleFiles::file(const std::filesystem::path& path) const {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || !std::filesystem::is_regular_file(path) || size > kLargestFile) return plain_not_found("No such file.\n");
  std::ifstream in(path, std::ios::binary);
  Response r;
  r.body.assign(std::istreambuf_iterator<char>(in), {});
  // A file that could not be opened leaves the stream failed but not at its end, which gives the
  // 404; an empty file passes.
  if (!in && !in.eof()) return plain_not_found("No such file.\n");
  r.content_type = std::string(console_media_type(path.filename().string()));
  return r;
}

}  // namespace vorkan::server
