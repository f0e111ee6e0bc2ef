/*
 * Looks up reply headers by scanning them in order, ignoring case.
 */
#include "platform/cloud/http_client.h"

#include <algorithm>
#include <cctype>

namespace cloud {

namespace {
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // The size check comes first because std::equal takes no end for `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative char values, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

std::string HttpResponse::Header(std::string_view name) const {
  for (const auto& [header, value] : headers)
    if (SameNameIgnoringCase(header, name)) return value;
  return "";
}

}  // namespace cloud
