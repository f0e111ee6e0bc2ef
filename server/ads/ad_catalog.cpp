/*
 * Turns a folder's catalog.json into an in-memory list of creatives, reading each file's bytes
 * once so that later lookups touch no disk. A bad entry is skipped and reported while the rest
 * still load, and a missing or unparsable list gives an empty catalog.
 */
#include "server/ads/ad_catalog.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace vorkan::server {

bool AdCatalog::is_valid_id(std::string_view id) {
  if (id.empty() || id.size() > 40) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// The pointer leads into creatives_, so it must not outlive the catalog's list. Of entries with
// the same id, the first wins.
const Creative* AdCatalog::find(std::string_view id) const {
  for (const auto& c : creatives_)
    if (c.id == id) return &c;
  return nullptr;
}

AdCatalog AdCatalog::load(const std::filesystem::path& folder, std::vector<std::string>* problems) {
  AdCatalog catalog;
  auto problem = [&](std::string text) {
    if (problems) problems->push_back(std::move(text));
  };
  std::ifstream in(folder / "catalog.json", std::ios::binary);
  if (!in) {
    problem("no catalog.json in " + folder.string());
    return catalog;
  }
  std::string text(std::istreambuf_iterator<char>(in), {});
  // With exceptions off, broken JSON comes back as a discarded value, which is no array, so the
  // next check covers it too.
  auto list = nlohmann::json::parse(text, nullptr, false);
  if (!list.is_array()) {
    problem("catalog.json is not a JSON array");
    return catalog;
  }
  for (const auto& entry : list) {
    if (!entry.is_object()) continue;
    std::string id = entry.value("id", ""), kind = entry.value("kind", ""), file = entry.value("file", "");
    // A missing or non-numeric duration becomes 0, which the range check below rejects.
    double duration = entry.contains("duration_seconds") && entry["duration_seconds"].is_number()
                          ? entry["duration_seconds"].get<double>()
                          : 0;
    if (!is_valid_id(id) || (kind != "image" && kind != "animated") || !(duration > 0 && duration <= 60) ||
        file.empty() || file.find('/') != std::string::npos || file.starts_with(".")) {
      problem("catalog entry \"" + id + "\" is malformed");
      continue;
    }
    std::error_code ec;
    auto path = folder / file;
    auto size = std::filesystem::file_size(path, ec);
    // The limit is inclusive: 262144 bytes pass, 262145 do not.
    if (ec || size > kLargestFile) {
      problem("creative file " + file + " is missing or larger than 256 KiB");
      continue;
    }
    std::ifstream body(path, std::ios::binary);
    Creative c;
    c.id = id;
    c.kind = kind;
    c.duration_seconds = duration;
    c.content_type = kind == "image" ? "image/png" : "application/json";
    c.bytes.assign(std::istreambuf_iterator<char>(body), {});
    catalog.creatives_.push_back(std::move(c));
  }
  return catalog;
}

}  // namespace vorkan::server
