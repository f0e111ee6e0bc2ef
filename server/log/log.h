#pragma once
#include <initializer_list>
#include <string_view>
#include <utility>

namespace vorkan::server {

// One structured failure line on stderr: "level=warn event=<event> k=v ...".
// Callers must never pass a token, password or key as a value.
void log_failure(std::string_view event, std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

}  // namespace vorkan::server
