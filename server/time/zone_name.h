#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "server/time/tzif.h"

namespace vorkan::server {

// True for names shaped like IANA zone names ("Europe/Amsterdam",
// "America/Argentina/Buenos_Aires", "Etc/GMT+5"): up to three segments of
// letters, digits, '_', '+' and '-', each starting with a letter, at most 64
// bytes. Such a name can never leave the zone folder.
bool is_plausible_zone_name(std::string_view name);

// Zones loaded from a zoneinfo folder on first use and kept.
class ZoneLibrary {
 public:
  explicit ZoneLibrary(std::string folder);

  // The zone named `name`; nullptr when the name is refused or no valid TZif file has it.
  std::shared_ptr<const TzifZone> find(const std::string& name);

 private:
  std::string folder_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const TzifZone>> zones_;  // nullptr: known to be missing
};

}  // namespace vorkan::server
