#pragma once
#include <string>

namespace vorkan::server {

// A random, URL-safe user id of 28 characters (168 random bits).
std::string random_uid();

// A random secret of 32 bytes as URL-safe text (refresh tokens, keys).
std::string random_secret();

// A hex digest of a secret, for storing it without keeping it.
std::string secret_digest(const std::string& secret);

}  // namespace vorkan::server
