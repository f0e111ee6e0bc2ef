#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "server/store/documents.h"

namespace vorkan::server {

// A bounded, sharded memory cache of documents in front of the database.
// An entry holds the document text with its version, or a null text for
// "nothing stored". Only the
// writer stores (after its commit); readers fill misses, and a fill is dropped
// when a write reached the same shard since the reader looked.
class DocumentCache {
 public:
  // capacity: most entries held across all shards.
  explicit DocumentCache(std::size_t capacity);

  struct Lookup {
    bool hit = false;
    VersionedText document;
    std::uint64_t generation = 0;  // pass to fill() after reading the database
  };

  // Looks key up.
  Lookup find(const std::string& key) const;
  // Adds what a reader found in the database, unless a write came in between.
  void fill(const std::string& key, VersionedText document, std::uint64_t generation);
  // Records a committed write (a null text: the document was deleted).
  void store(const std::string& key, VersionedText document);

 private:
  static constexpr std::size_t kShards = 64;
  struct Shard {
    mutable std::shared_mutex mutex;
    std::unordered_map<std::string, VersionedText> entries;
    std::uint64_t generation = 0;
  };
  Shard& shard_of(const std::string& key) const;
  void make_room(Shard& shard);
  std::size_t per_shard_capacity_;
  mutable std::array<Shard, kShards> shards_;
};

}  // namespace vorkan::server
