#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "server/store/documents.h"

namespace vorkan::server {

// A stored text's version: its checksum as 16 lowercase hex digits (the
// same text has the same version on every store).
std::string document_version(std::string_view text);
// The version a stored checksum stands for.
std::string checksum_version(long long checksum);

// What a conditional write did: written (version: the new one), stale (the
// stored document has another version, or is gone: version is the current
// one, "" when none; nothing written), or failed.
struct ConditionalOutcome {
  enum Kind { Written, Stale, Failed } kind = Failed;
  std::string version;
};

// Replaces the document at key with text only when the stored one still has
// the version the caller read (the store's conditional write, checked in the
// same atomic step of its writer): an edit never overwrites a newer write.
// A version that is not 16 hex digits is stale.
void write_if_unchanged(Documents& documents, const std::string& key, std::string text, std::string read_version,
                        std::function<void(ConditionalOutcome)> done);

}  // namespace vorkan::server
