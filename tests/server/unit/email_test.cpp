/*
 * Checks which email addresses count as well formed, and that normalising lowers the case of the
 * whole address.
 */
#include "server/auth/email.h"

#include <gtest/gtest.h>

namespace vorkan::server {
namespace {

TEST(Email, WellFormedAddresses) {
  for (const char* good : {"a@b.co", "first.last+tag@example.com", "x@sub.domain.org", "UPPER@Example.COM"})
    EXPECT_TRUE(is_well_formed_email(good)) << good;
  for (const char* bad : {"", "plain", "@b.com", "a@", "a@b", "a@b.", "a@.com", "a b@c.com", "a@@b.com",
                          "a@b@c.com", "a..b@c.com", ".a@b.com", "a@b..com", "a@-b.com", "a<b>@c.com"})
    EXPECT_FALSE(is_well_formed_email(bad)) << bad;
  // The address is 256 characters long and otherwise made of permitted parts, so its length is
  // what gets it refused.
  EXPECT_FALSE(is_well_formed_email(std::string(250, 'a') + "@b.com"));
}

TEST(Email, NormalisesCase) { EXPECT_EQ(normalize_email("MiXeD@Example.COM"), "mixed@example.com"); }

}  // namespace
}  // namespace vorkan::server
