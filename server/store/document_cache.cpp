/*
 * Spreads documents over shards by key hash, each with its own lock and write counter, so a slow
 * database read cannot overwrite a newer committed write.
 */
#include "server/store/document_cache.h"

#include <functional>
#include <mutex>

namespace vorkan::server {

// Every shard holds at least one entry: a capacity of 1000 gives 15 per shard, 960 in all, while
// 10 still allows 64.
DocumentCache::DocumentCache(std::size_t capacity) : per_shard_capacity_(std::max<std::size_t>(1, capacity / kShards)) {}

DocumentCache::Shard& DocumentCache::shard_of(const std::string& key) const {
  return shards_[std::hash<std::string>{}(key) % kShards];
}

DocumentCache::Lookup DocumentCache::find(const std::string& key) const {
  Shard& shard = shard_of(key);
  std::shared_lock lock(shard.mutex);
  Lookup out;
  out.generation = shard.generation;
  if (auto it = shard.entries.find(key); it != shard.entries.end()) {
    out.hit = true;
    out.document = it->second;
  }
  return out;
}

// The caller holds the shard's exclusive lock and inserts afterwards.
void DocumentCache::make_room(Shard& shard) {
  // Evicts an arbitrary entry: cheap, and good enough when the hot set fits.
  if (shard.entries.size() >= per_shard_capacity_) shard.entries.erase(shard.entries.begin());
}

void DocumentCache::fill(const std::string& key, VersionedText document, std::uint64_t generation) {
  Shard& shard = shard_of(key);
  std::unique_lock lock(shard.mutex);
  // A store to any key of this shard since find() also drops the fill, which costs only another
  // miss later.
  if (shard.generation != generation) return;
  if (!shard.entries.contains(key)) make_room(shard);
  shard.entries[key] = std::move(document);
}

void DocumentCache::store(const std::string& key, VersionedText document) {
  Shard& shard = shard_of(key);
  std::unique_lock lock(shard.mutex);
  // Counts even when the key is not cached, since a reader that missed it may still bring the old
  // text.
  ++shard.generation;
  if (!shard.entries.contains(key)) make_room(shard);
  shard.entries[key] = std::move(document);
}

}  // namespace vorkan::server
