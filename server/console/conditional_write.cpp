#include "server/console/conditional_write.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "server/store/checksum.h"

namespace vorkan::server {

std::string checksum_version(long long checksum) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(static_cast<std::uint64_t>(checksum)));
  return hex;
}

std::string document_version(std::string_view text) { return checksum_version(document_checksum(text)); }

void write_if_unchanged(Documents& documents, const std::string& key, std::string text, std::string read_version,
                        std::function<void(ConditionalOutcome)> done) {
  auto outcome = std::make_shared<ConditionalOutcome>();
  auto transform = [text = std::move(text), read_version = std::move(read_version),
                    outcome](const std::string* current) {
    const std::string stored = current ? document_version(*current) : std::string();
    if (!current || stored != read_version) {
      *outcome = {ConditionalOutcome::Stale, stored};
      return TransformResult{WriteStatus::Conflict, false, std::nullopt};
    }
    *outcome = {ConditionalOutcome::Written, document_version(text)};
    return TransformResult{WriteStatus::Ok, true, text};
  };
  documents.transform(key, std::move(transform), [outcome, done](WriteStatus status) {
    if (status == WriteStatus::Ok && outcome->kind == ConditionalOutcome::Written) return done(*outcome);
    if (status == WriteStatus::Conflict && outcome->kind == ConditionalOutcome::Stale) return done(*outcome);
    done(ConditionalOutcome{});
  });
}

}  // namespace vorkan::server
