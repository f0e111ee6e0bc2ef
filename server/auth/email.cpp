/*
 * Lower-cases addresses for comparison and checks their shape with byte tests alone, with no
 * lookup. The two functions are independent: the check does not lower-case, and normalizing does
 * not validate.
 */
#include "server/auth/email.h"

namespace vorkan::server {

std::string normalize_email(std::string_view email) {
  std::string out(email);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_well_formed_email(std::string_view email) {
  if (email.size() > 254) return false;
  auto at = email.find('@');
  if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos) return false;
  auto local = email.substr(0, at), domain = email.substr(at + 1);
  if (local.size() > 64 || domain.size() < 3) return false;
  // The unsigned type matters: bytes from 0x80 up, as in UTF-8, pass here, while as negative chars
  // they would fall under the 0x20 test.
  for (unsigned char c : email)
    if (c <= 0x20 || c == 0x7f || c == '"' || c == '(' || c == ')' || c == ',' || c == ';' || c == '<' || c == '>' ||
        c == '[' || c == ']' || c == '\\')
      return false;
  auto dot = domain.rfind('.');
  // The last dot needs text on both sides, so "a.b" passes and "a." does not.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= domain.size()) return false;
  if (domain.front() == '-' || domain.front() == '.' || domain.find("..") != std::string_view::npos) return false;
  if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return false;
  return true;
}

}  // namespace vorkan::server
