#pragma once
#include "server/store/access_rules.h"

namespace vorkan::server {

class Router;
class Documents;
class Authenticator;

// Adds GET and PUT /db/<path>: authenticated document reads and durable
// writes; other players' writes to a profile within `foreign`.
void add_db_routes(Router& router, Documents& store, const Authenticator& authenticator,
                   const ForeignWriteLimits& foreign);

}  // namespace vorkan::server
