#pragma once
#include <optional>
#include <string>

#include "server/store/documents.h"
#include "server/store/pg_pool.h"
#include "server/store/pg_writer.h"

namespace vorkan::server {

// Documents in PostgreSQL, shared by every server over the database. Reads go
// to the database each time: a cache here could serve a value older than a
// write another server has acknowledged.
class PgDocumentStore : public Documents {
 public:
  PgDocumentStore(PgPool& readers, PgWriter& writer) : readers_(readers), writer_(writer) {}

  VersionedText get_versioned(const std::string& key, bool* failed = nullptr) override;
  std::optional<std::string> get_children(const std::string& key, bool* failed = nullptr) override;
  void put_if(const std::string& key, std::optional<std::string> value, Precondition precondition,
              Written done) override;
  void transform_if(const std::string& key, Precondition precondition, Transform transform, Written done) override;

 private:
  PgPool& readers_;
  PgWriter& writer_;
};

}  // namespace vorkan::server
