#pragma once
#include <optional>
#include <string>

#include "server/store/documents.h"

namespace vorkan::server {

// The ETag header's value for a document version: its 64 bits, unsigned, as
// 16 lowercase hex digits in quotes ("0123456789abcdef").
std::string etag_of(DocumentVersion version);

// The precondition a write's If-Match and If-None-Match headers state
// (nullopt: the header was not sent). None when neither was sent; nullopt
// when they are malformed: If-Match other than one ETag as above or "*",
// If-None-Match other than "*", or both at once.
std::optional<Precondition> precondition_of(const std::optional<std::string>& if_match,
                                            const std::optional<std::string>& if_none_match);

}  // namespace vorkan::server
