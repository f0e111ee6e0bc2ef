#pragma once
#include <optional>
#include <string>

#include "server/store/documents.h"
#include "server/store/pg_pool.h"
#include "server/store/pg_read_batcher.h"
#include "server/store/pg_writer.h"

namespace vorkan::server {

// Documents in PostgreSQL, shared by every server over the database. Reads go
// to the database each time: a cache here could serve a value older than a
// write another server has acknowledged. The reads of GETs are batched
// (`batched`); get_versioned() asks alone.
class PgDocumentStore : public Documents {
 public:
  PgDocumentStore(PgPool& readers, PgReadBatcher& batched, PgWriter& writer)
      : readers_(readers), batched_(batched), writer_(writer) {}

  VersionedText get_versioned(const std::string& key, bool* failed = nullptr) override;
  void read(const std::string& key, boost::asio::io_context& loop, ReadDone done) override {
    batched_.read(key, loop, std::move(done));
  }
  bool reads_wait() const override { return true; }
  std::optional<std::string> get_children(const std::string& key, bool* failed = nullptr) override;
  void put_if(const std::string& key, std::optional<std::string> value, Precondition precondition,
              Written done) override;
  void transform_if(const std::string& key, Precondition precondition, Transform transform, Written done) override;

 private:
  PgPool& readers_;
  PgReadBatcher& batched_;
  PgWriter& writer_;
};

// The body in row `row` of a result of (…, body, sum) columns from `column`
// on, when its checksum matches; nullopt (logged with the document's path,
// never its bytes) when it does not.
std::optional<std::string> verified_document_body(const PgResult& rows, int row, int column, const std::string& key);

}  // namespace vorkan::server
