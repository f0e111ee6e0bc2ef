#pragma once
#include <initializer_list>
#include <string_view>

namespace vorkan::server {

// The checksums stored beside every document and every account row, and
// compared on every read (SipHash-2-4 under a fixed key, as a signed 64-bit
// number for SQLite).

// Of a document's text.
long long document_checksum(std::string_view text);

// Of a row's fields in their order, each taken with its length, so that bytes
// moved from one field into the next change it too. Numbers go in as their
// decimal text.
long long row_checksum(std::initializer_list<std::string_view> fields);

}  // namespace vorkan::server
