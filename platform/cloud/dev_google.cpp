/*
 * Posts an account's email to the server's dev token route and maps the JSON reply to its idToken
 * string; a refused or malformed reply makes the mapping step throw ServerError.
 */
#include "platform/cloud/dev_google.h"

#include "platform/cloud/server_reply.h"
#include "platform/cloud/task_chain.h"
#include "platform/cloud/url.h"

namespace cloud {

tasks::Task<std::string> RequestDevGoogleToken(HttpTransport& transport, const std::string& base_url,
                                               const std::string& email) {
  return detail::Map(transport.Send(JsonPost(JoinUrl(base_url, "/dev/google/token"), {{"email", email}})),
                     [](const HttpResponse& reply) { return RequiredString(ReplyObject(reply), "idToken"); });
}

}  // namespace cloud
