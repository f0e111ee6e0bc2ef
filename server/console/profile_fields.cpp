/*
 * Decides whether a JSON value may be written to a profile field, without writing it.
 * profile_edit_refusal looks the field up in a fixed table that gives each editable field a kind,
 * fits checks the value against that kind, and kind_text words the refusal. A field absent from
 * the table is refused whatever the value. A new kind needs a case in both switches.
 */
#include "server/console/profile_fields.h"

#include <cstdint>
#include <limits>

namespace vorkan::server {
namespace {

enum class Kind { Count, Gender, Flag, Text, TextList, Invitation };

struct FieldRule {
  std::string_view name;
  Kind kind;
};

constexpr FieldRule kFields[] = {
    {"Name", Kind::Text},          {"IsThereAvatar", Kind::Flag},     {"Avatar", Kind::Count},
    {"Gender", Kind::Gender},      {"Country", Kind::Count},          {"Level", Kind::Count},
    {"Fish", Kind::Count},         {"Diamond", Kind::Count},          {"Emerald", Kind::Count},
    {"Purchases", Kind::TextList}, {"FriendsRequsts", Kind::TextList}, {"Friends", Kind::TextList},
    {"NumberOfWins", Kind::Count}, {"ProbabilityOfWin", Kind::Count}, {"Wins", Kind::Count},
    {"Lose", Kind::Count},         {"InvitePlayers", Kind::Invitation}, {"Gifts", Kind::TextList},
};

// Counted in bytes, so 128 two-byte letters fill it. kind_text spells out this limit and the next
// as plain text, so they must be changed together.
constexpr std::size_t kLongestText = 256;
constexpr std::size_t kLongestList = 1000;

bool is_short_text(const nlohmann::ordered_json& value) {
  return value.is_string() && value.get_ref<const std::string&>().size() <= kLongestText;
}

bool fits(Kind kind, const nlohmann::ordered_json& value) {
  switch (kind) {
    case Kind::Count:
      // An unsigned value above the signed 64-bit range turns negative in the conversion and is
      // refused: 18446744073709551615 reads as -1. A number written as 5.0 is a float and is
      // refused too.
      return value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
             value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    case Kind::Gender:  // 'M' or 'F' as their character codes
      return value.is_number_integer() && (value.get<std::int64_t>() == 77 || value.get<std::int64_t>() == 70);
    case Kind::Flag:
      return value.is_boolean();
    case Kind::Text:
      return is_short_text(value);
    case Kind::TextList:
      if (!value.is_array() || value.size() > kLongestList) return false;
      for (const auto& entry : value)
        if (!is_short_text(entry)) return false;
      return true;
    case Kind::Invitation:
      // Two members, both of them named, leave no room for others. The contains tests must come
      // before the lookups, as operator[] on a const object needs the key to exist.
      return value.is_object() && value.size() == 2 && value.contains("ID") && value.contains("InviteTime") &&
             is_short_text(value["ID"]) && is_short_text(value["InviteTime"]);
  }
  return false;
}

std::string_view kind_text(Kind kind) {
  switch (kind) {
    case Kind::Count: return "a whole number from 0 to 2147483647";
    case Kind::Gender: return "77 (M) or 70 (F)";
    case Kind::Flag: return "true or false";
    case Kind::Text: return "a text of at most 256 bytes";
    case Kind::TextList: return "a list of at most 1000 texts";
    case Kind::Invitation: return "an object {\"ID\":text,\"InviteTime\":text}";
  }
  return "";
}

}  // namespace

std::optional<std::string> profile_edit_refusal(std::string_view field, const nlohmann::ordered_json& value) {
  for (const auto& rule : kFields) {
    if (rule.name != field) continue;
    if (fits(rule.kind, value)) return std::nullopt;
    // Setting Level to -1 gives "Level must be a whole number from 0 to 2147483647."
    return std::string(field) + " must be " + std::string(kind_text(rule.kind)) + ".";
  }
  return "The profile has no editable field by that name.";
}

}  // namespace vorkan::server
