#pragma once
// Google-style ID tokens from a server started with --dev-google, for local
// play and tests (real Google sign-in is not available there).

#include <string>

#include "platform/cloud/http_transport.h"
#include "platform/tasks/task.h"

namespace cloud {

// Asks the server for a dev Google ID token of the account `email`.
tasks::Task<std::string> RequestDevGoogleToken(HttpTransport& transport, const std::string& base_url,
                                               const std::string& email);

}  // namespace cloud
