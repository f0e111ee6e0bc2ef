#pragma once
#include <string>
#include <string_view>

namespace vorkan::server {

// The form an address is stored and compared in: ASCII letters lower-cased.
std::string normalize_email(std::string_view email);

// True for "local@domain.tld" without spaces or control characters, at most 254 bytes.
bool is_well_formed_email(std::string_view email);

}  // namespace vorkan::server
