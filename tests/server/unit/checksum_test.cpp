/*
 * Checks that a row's checksum depends on where its fields begin and end and on their order, not
 * just on the joined bytes.
 */
#include "server/store/checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorkan::server {
namespace {

// row_checksum takes a braced list, whose length is fixed in the source, hence one call per size.
// Expects one to three fields.
long long of(const std::vector<std::string>& fields) {
  switch (fields.size()) {
    case 1: return row_checksum({fields[0]});
    case 2: return row_checksum({fields[0], fields[1]});
    default: return row_checksum({fields[0], fields[1], fields[2]});
  }
}

TEST(RowChecksum, BytesMovedBetweenFieldsOrFieldsSwappedChangeIt) {
  struct Pair {
    std::vector<std::string> a, b;
  };
  const Pair pairs[] = {
      {{"ab", "c"}, {"a", "bc"}},
      {{"a", ""}, {"", "a"}},
      {{"a"}, {"a", ""}},
      {{"uid-1", "uid-2"}, {"uid-2", "uid-1"}},
      {{"digest", "uid", "1700000000"}, {"digest", "uid", "1700000001"}},
  };
  for (const Pair& p : pairs) {
    EXPECT_NE(of(p.a), of(p.b)) << p.a.size() << " fields against " << p.b.size();
    EXPECT_EQ(of(p.a), of(p.a));
  }
}

}  // namespace
}  // namespace vorkan::server
