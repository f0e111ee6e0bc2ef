#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorkan::relay {

// A live room as the operator sees it: its name, its members and how long it has lived.
struct RoomSummary {
  std::string name;
  std::size_t players = 0;
  std::uint64_t age_s = 0;
};

}  // namespace vorkan::relay
