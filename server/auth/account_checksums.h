#pragma once
#include <cstdint>

#include "server/auth/accounts.h"

namespace vorkan::server {

// The checksums stored with every account row and every refresh-token row,
// the same in each store.
long long account_checksum(const Account& account, std::int64_t created_at);
long long refresh_checksum(const RefreshRecord& refresh);

}  // namespace vorkan::server
