#pragma once

namespace vorkan::server {

class Router;
class DocumentStore;
class Authenticator;

// Adds GET and PUT /db/<path>: authenticated document reads and durable writes.
void add_db_routes(Router& router, DocumentStore& store, const Authenticator& authenticator);

}  // namespace vorkan::server
