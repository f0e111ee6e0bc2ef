#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorkan::server {

// Whether an operator may set a profile field to a value: nullopt when so,
// else why not (an unknown field, or a value of the wrong type or range).
// The ids (ID, uID, Email, AccountType) are not editable: other records and
// the account point at them.
std::optional<std::string> profile_edit_refusal(std::string_view field, const nlohmann::ordered_json& value);

}  // namespace vorkan::server
