/*
 * Passes a row's fields to row_checksum as strings, with times written as decimal text; the
 * store's writes and reads both compute their sums here.
 */
#include "server/auth/account_checksums.h"

#include <string>

#include "server/store/checksum.h"

namespace vorkan::server {

long long account_checksum(const Account& a, std::int64_t created_at) {
  return row_checksum({a.uid, a.email, a.provider, a.password_hash, a.google_subject, std::to_string(created_at)});
}

long long refresh_checksum(const RefreshRecord& r) {
  return row_checksum({r.digest, r.uid, std::to_string(r.expires_at)});
}

}  // namespace vorkan::server
