/*
 * Builds document paths segment by segment and passes reads and writes to the store that made the
 * reference.
 */
#include "platform/cloud/document_store.h"

namespace cloud {

// Copies this reference's segments and appends the non-empty pieces of `path`, so "User//abc/"
// adds "User" and "abc".
DocumentReference DocumentReference::Child(std::string_view path) const {
  std::vector<std::string> segments = segments_;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view segment = path.substr(0, slash);
    if (!segment.empty()) segments.emplace_back(segment);
    // Without this stop after the last piece, npos + 1 would wrap to 0, nothing would be removed
    // and the loop would not end.
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return DocumentReference(store_, std::move(segments));
}

std::string DocumentReference::Path() const {
  std::string out;
  for (const auto& segment : segments_) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

tasks::Task<std::optional<std::string>> DocumentReference::Read() const { return store_->Read(*this); }

tasks::Task<tasks::Unit> DocumentReference::Write(std::string json) const { return store_->Write(*this, std::move(json)); }

tasks::Task<VersionedText> DocumentReference::ReadVersioned() const { return store_->ReadVersioned(*this); }

tasks::Task<ConditionalWrite> DocumentReference::WriteIf(std::string json, std::string read_at) const {
  return store_->WriteIf(*this, std::move(json), std::move(read_at));
}

}  // namespace cloud
