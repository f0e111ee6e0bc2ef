#include "server/metrics/analytics.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "server/http/router.h"
#include "server/metrics/metrics.h"
#include "server/store/group_commit_writer.h"
#include "server/store/json_check.h"
#include "server/tokens/authenticator.h"

namespace vorkan::server {

bool is_valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

void create_analytics_table(const std::string& database_file) {
  SqliteDb db(database_file, false);
  db.exec_or_throw(
      "CREATE TABLE IF NOT EXISTS analytics_events(id INTEGER PRIMARY KEY, uid TEXT NOT NULL, name TEXT NOT NULL, "
      "params TEXT NOT NULL, at INTEGER NOT NULL)");
}

void add_observability_routes(Router& router, Metrics& metrics, GroupCommitWriter& writer,
                              const Authenticator& authenticator) {
  router.add("GET", "/healthz", [](const Request&) { return json_response(R"({"status":"ok"})"); });
  router.add("GET", "/metrics", [&metrics](const Request&) {
    Response r = json_response(metrics.render());
    r.content_type = "text/plain; version=0.0.4; charset=utf-8";
    return r;
  });
  router.add("POST", "/analytics/event", [&metrics, &writer, &authenticator](const Request& request) -> Outcome {
    Identity id = authenticator.identify(request.authorization);
    if (id.kind != Identity::Player) return error_response(401, kUnauthorized);
    auto body = parse_json(request.body);
    if (!body || !body->is_object()) return error_response(400, kBadJson);
    auto name = body->find("name");
    if (name == body->end() || !name->is_string() || !is_valid_event_name(name->get<std::string>()))
      return error_response(400, "The event name must be 1 to 40 letters, digits or '_'.");
    auto params = body->find("params");
    if (params != body->end() && !params->is_object())
      return error_response(400, "The event parameters must be an object.");
    std::string params_text = params == body->end() ? "{}" : params->dump();
    return Deferred([&metrics, &writer, uid = id.claims.uid, name = name->get<std::string>(),
                     params_text = std::move(params_text)](Reply reply) {
      auto stored = std::make_shared<bool>(false);
      GroupCommitWriter::Write write;
      write.apply = [uid, name, params_text, stored](sqlite3* db) {
        Statement q(db, "INSERT INTO analytics_events(uid, name, params, at) VALUES(?1, ?2, ?3, ?4)");
        q.bind(1, uid);
        q.bind(2, name);
        q.bind(3, params_text);
        q.bind(4, static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count()));
        return *stored = q.step() == SQLITE_DONE;
      };
      write.finish = [&metrics, name, stored, reply](bool committed) {
        if (!committed || !*stored) return reply(error_response(500, kInternalError));
        metrics.record_event(name);
        reply(json_response("{}"));
      };
      if (!writer.submit(std::move(write))) reply(error_response(503, "The server is busy. Try again later."));
    });
  });
}

}  // namespace vorkan::server
