/*
 * Checks how cloud::ChooseServerUrl picks the server's address: the environment first, then
 * server.conf in the given folder, then a default. The fixture supplies both sources, a map in
 * place of the real environment and a temporary folder, so the machine's own settings play no
 * part.
 */
#include "platform/cloud/config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tests/support/temp_folder.h"

namespace cloud_test {

namespace {

class ServerUrlTest : public ::testing::Test {
 protected:
  // The lookup reads env_ when it is called, and tells an absent name (nullopt) from one set to an
  // empty text.
  cloud::EnvironmentLookup Env() {
    return [this](const char* name) -> std::optional<std::string> {
      auto it = env_.find(name);
      if (it == env_.end()) return std::nullopt;
      return it->second;
    };
  }
  // Each call replaces the file, and the temporary stream closes it before the test goes on.
  void WriteConf(const std::string& text) { std::ofstream(folder_.path() / "server.conf") << text; }

  test_support::TempFolder folder_;
  std::map<std::string, std::string> env_;
};

TEST_F(ServerUrlTest, EnvironmentWinsOverTheConfigFile) {
  // The slash at the end is expected to be dropped.
  env_["VORKAN_SERVER"] = "http://127.0.0.1:5000/";
  WriteConf("server = http://10.0.0.1:1\n");
  auto choice = cloud::ChooseServerUrl(folder_.path(), Env());
  EXPECT_EQ(choice.url, "http://127.0.0.1:5000");
  EXPECT_EQ(choice.problem, "");
}

TEST_F(ServerUrlTest, ConfigFileLineIsUsedWithoutEnvironment) {
  // Comments, blank lines, other keys and the spaces around key and value must not disturb the
  // result.
  WriteConf("# where the game's server is\n\n  other = 1\nserver   =   https://play.example.test:8443  \n");
  EXPECT_EQ(cloud::ChooseServerUrl(folder_.path(), Env()).url, "https://play.example.test:8443");
}

TEST_F(ServerUrlTest, EmptyEnvironmentCountsAsUnset) {
  env_["VORKAN_SERVER"] = "";
  WriteConf("server = http://127.0.0.1:9\n");
  EXPECT_EQ(cloud::ChooseServerUrl(folder_.path(), Env()).url, "http://127.0.0.1:9");
}

TEST_F(ServerUrlTest, DefaultWhenNeitherIsSet) {
  auto choice = cloud::ChooseServerUrl(folder_.path(), Env());
  EXPECT_EQ(choice.url, "http://127.0.0.1:47400");
  EXPECT_EQ(choice.problem, "");
}

TEST_F(ServerUrlTest, BadValuesAreSkippedWithAProblem) {
  struct Case {
    const char* env;
    const char* conf;
    const char* url;
  };
  // A null entry leaves that source unset. In the second case the address without a scheme is
  // refused and the file's is used, yet the problem is still reported.
  const Case cases[] = {
      {"ftp://x", nullptr, "http://127.0.0.1:47400"},
      {"127.0.0.1:47400", "server = http://127.0.0.1:7", "http://127.0.0.1:7"},
      {nullptr, "server = file:///etc/passwd", "http://127.0.0.1:47400"},
      {nullptr, "server = http://", "http://127.0.0.1:47400"},
      {nullptr, "server = http://a b", "http://127.0.0.1:47400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.env ? c.env : "-") + " / " + (c.conf ? c.conf : "-"));
    // All cases share one fixture, so what the previous one set must go first; removing a file
    // that does not exist is no error.
    env_.clear();
    std::filesystem::remove(folder_.path() / "server.conf");
    if (c.env) env_["VORKAN_SERVER"] = c.env;
    if (c.conf) WriteConf(c.conf);
    auto choice = cloud::ChooseServerUrl(folder_.path(), Env());
    EXPECT_EQ(choice.url, c.url);
    EXPECT_NE(choice.problem, "");
  }
}

TEST_F(ServerUrlTest, MissingFolderGivesTheDefault) {
  EXPECT_EQ(cloud::ChooseServerUrl(folder_.path() / "nowhere", Env()).url, cloud::kDefaultServerUrl);
}

}  // namespace

}  // namespace cloud_test
