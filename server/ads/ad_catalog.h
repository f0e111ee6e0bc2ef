#pragma once
// The house creatives the ad service fills requests with: read once at start
// from a folder holding catalog.json and the files it names.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorkan::server {

struct Creative {
  std::string id;                // [a-z0-9-], as served under /ads/creative/<id>
  std::string kind;              // "image" (a PNG) or "animated" (a JSON card of frames)
  double duration_seconds = 5;   // how long a full-screen showing lasts
  std::string content_type;      // "image/png" or "application/json"
  std::string bytes;
};

class AdCatalog {
 public:
  // Largest creative file taken into the catalog.
  static constexpr std::size_t kLargestFile = 256 * 1024;

  // Reads `folder`/catalog.json: [{"id","kind","file","duration_seconds"}, ...].
  // Entries with a bad id or kind, a duration outside (0, 60] s, or a file
  // that is missing or too large are left out and named in `problems`.
  static AdCatalog load(const std::filesystem::path& folder, std::vector<std::string>* problems);

  const std::vector<Creative>& creatives() const { return creatives_; }
  const Creative* find(std::string_view id) const;

  // True for ids of 1 to 40 characters a-z, 0-9 and '-'.
  static bool is_valid_id(std::string_view id);

 private:
  std::vector<Creative> creatives_;
};

}  // namespace vorkan::server
