#include "server/time/zone_name.h"

#include <filesystem>
#include <fstream>

namespace vorkan::server {
namespace {

constexpr std::size_t kMaxRemembered = 2000;
constexpr std::uintmax_t kMaxZoneFileBytes = 1 << 20;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool is_plausible_zone_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  int segments = 0;
  std::size_t start = 0;
  while (start <= name.size()) {
    auto slash = name.find('/', start);
    auto segment = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment.empty() || !is_letter(segment.front()) || ++segments > 3) return false;
    for (char c : segment)
      if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '+' && c != '-') return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

ZoneLibrary::ZoneLibrary(std::string folder) : folder_(std::move(folder)) {}

std::shared_ptr<const TzifZone> ZoneLibrary::find(const std::string& name) {
  if (!is_plausible_zone_name(name)) return nullptr;
  std::lock_guard lock(mutex_);
  if (auto it = zones_.find(name); it != zones_.end()) return it->second;
  std::shared_ptr<const TzifZone> zone;
  std::error_code ec;
  std::filesystem::path file = std::filesystem::path(folder_) / name;
  if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) <= kMaxZoneFileBytes && !ec) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (auto parsed = TzifZone::parse(bytes)) zone = std::make_shared<const TzifZone>(std::move(*parsed));
  }
  if (zones_.size() < kMaxRemembered) zones_[name] = zone;
  return zone;
}

}  // namespace vorkan::server
