#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/ads/ad_counts.h"
#include "server/console/game_catalog.h"

namespace vorkan::server {

class Router;
class ConsoleQueries;
class ConsoleSessions;
class ConsoleOrigins;
class ConsoleFiles;
class Documents;
class PasswordHasher;
class Authenticator;
class FailureLimit;
class WallClock;
class ServiceHistory;

// A live room of a relay the server knows.
struct ConsoleRoom {
  std::string name;
  std::size_t players = 0;
  std::uint64_t age_s = 0;
  std::string relay;  // HOST:PORT
};

// Everything the operator console's routes work with.
struct ConsoleDependencies {
  ConsoleQueries& queries;
  Documents& documents;
  PasswordHasher& hasher;
  const Authenticator& authenticator;  // checks the admin key
  ConsoleSessions& sessions;
  const ConsoleOrigins& origins;
  const ConsoleFiles& files;
  // The operators' failed sign-ins: per (name, client address), per address.
  FailureLimit& signin_failures_by_name_and_address;
  FailureLimit& signin_failures_by_address;
  // The players' sign-in limits: a player is locked while the per-account
  // one refuses; an unlock forgets the account's failures in both.
  FailureLimit& player_failures_by_account;
  FailureLimit& player_failures_by_account_and_address;
  // Revokes every refresh token of a player: done(false) when not stored.
  std::function<void(const std::string& uid, std::function<void(bool)> done)> revoke_sessions;
  const ServiceHistory& history;
  // The ad counts of every server of the store; nullopt when they cannot be read.
  std::function<std::optional<AdCountTable>()> ad_counts;
  // The live rooms of every relay the server knows.
  std::function<std::vector<ConsoleRoom>()> rooms;
  // The game's item names and gift cards.
  GameCatalog catalog;
  const WallClock& clock;
  bool secure_cookie;  // the console is reached over TLS
};

// Adds /console/ (the page and its files) and /console/api/*.
void add_console_routes(Router& router, const ConsoleDependencies& deps);

}  // namespace vorkan::server
