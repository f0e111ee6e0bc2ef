#pragma once
#include <string_view>

namespace vorkan::server {

// The checksum stored beside every document and compared on every read
// (SipHash-2-4 under a fixed key, as a signed 64-bit number for SQLite).
long long document_checksum(std::string_view text);

}  // namespace vorkan::server
