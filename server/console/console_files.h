#pragma once
#include <filesystem>
#include <string_view>

#include "server/http/request.h"

namespace vorkan::server {

// The console's page and its bundle, read from the files folder at each
// request (a rebuilt bundle is served without a restart). Only index.html
// and the plain file names directly in assets/ are served: nothing outside
// the folder, no hidden file.
class ConsoleFiles {
 public:
  explicit ConsoleFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // GET /console/: the page, or a plain 404 page saying the console is not built.
  Response page() const;
  // GET /console/assets/<name>; 404 for any other name.
  Response asset(std::string_view name) const;

 private:
  Response file(const std::filesystem::path& path) const;
  std::filesystem::path folder_;
};

// The media type of a bundle file by its extension.
std::string_view console_media_type(std::string_view name);

}  // namespace vorkan::server
