/*
 * Checks that ParseRelayAddress takes host and port from a JSON reply and gives an empty result
 * for each unusable one.
 */
#include "platform/net/server_settings.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(ServerSettingsTest, TheRelayAddressComesFromTheServersReply) {
  auto a = ParseRelayAddress(R"({"host":"127.0.0.1","port":47410})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->host, "127.0.0.1");
  EXPECT_EQ(a->port, 47410);
  // Ports 0, -1 and 70000 lie outside 1 to 65535; wrongly typed values are refused, not converted.
  for (const char* bad : {"", "[]", "{}", R"({"host":"h"})", R"({"host":"","port":1})", R"({"host":"h","port":0})",
                          R"({"host":"h","port":70000})", R"({"host":"h","port":-1})", R"({"host":7,"port":1})",
                          R"({"host":"h","port":"1"})"})
    EXPECT_FALSE(ParseRelayAddress(bad)) << bad;
}

}  // namespace
}  // namespace net
