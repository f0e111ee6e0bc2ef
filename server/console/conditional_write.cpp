/*
 * Turns a stored checksum into the version text the console hands out, and makes a write depend on
 * that version. The version is put back in quotes and read as an entity tag, which becomes the
 * store's precondition; the store's outcome is then mapped to written, stale or failed.
 */
#include "server/console/conditional_write.h"

#include "server/store/checksum.h"
#include "server/store/etag.h"

namespace vorkan::server {

std::string checksum_version(long long checksum) {
  const std::string tag = etag_of(checksum);
  return tag.substr(1, tag.size() - 2);
}

std::string document_version(std::string_view text) { return checksum_version(document_checksum(text)); }

void write_if_unchanged(Documents& documents, const std::string& key, std::string text, std::string read_version,
                        std::function<void(ConditionalOutcome)> done) {
  const std::optional<Precondition> precondition = precondition_of('"' + read_version + '"', std::nullopt);
  // Text that gives no Matches condition is answered as stale before the store is asked, so done
  // then runs inside this call.
  if (!precondition || precondition->kind != Precondition::Matches) return done({ConditionalOutcome::Stale, ""});
  documents.put_if(key, std::move(text), *precondition, [done](const WriteOutcome& outcome) {
    const std::string stored = outcome.version ? checksum_version(*outcome.version) : std::string();
    if (outcome.status == WriteStatus::Ok) return done({ConditionalOutcome::Written, stored});
    if (outcome.status == WriteStatus::PreconditionFailed) return done({ConditionalOutcome::Stale, stored});
    done(ConditionalOutcome{});
  });
}

}  // namespace vorkan::server
