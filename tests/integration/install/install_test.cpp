/*
 * Packs the build into a Debian package, unpacks it into a temporary folder and runs the server
 * from there, so a file missing from the install rules or a path tied to the build tree shows up.
 * Each step needs the result of the one before, so the test stops when packaging, unpacking or
 * server start fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/integration/support/http_client.h"
#include "tests/integration/support/process.h"
#include "tests/integration/support/server_process.h"
#include "tests/support/read_text.h"

namespace integration_test {
namespace {

namespace fs = std::filesystem;

// The .deb in `out`, made by CPack from the build.
fs::path MakePackage(const fs::path& out) {
  const ProcessResult made =
      RunProcess(VORKAN_CPACK, {"--config", std::string(VORKAN_BUILD_DIR) + "/CPackConfig.cmake", "-G", "DEB", "-B",
                                out.string()},
                 {}, std::chrono::seconds(300), ErrorOutput::kMerged);
  // Does not stop the function; CPack's error output is merged into `out`, so this message carries
  // both streams.
  EXPECT_EQ(made.exit_code, 0) << made.out;
  for (const auto& entry : fs::directory_iterator(out))
    if (entry.path().extension() == ".deb") return entry.path();
  // An empty path tells the caller that no package was found.
  return {};
}

TEST(Install, TheDebianPackageHoldsEverythingAndItsServerRunsFromWhereItIsUnpacked) {
  TempFolder dir;
  const fs::path deb = MakePackage(dir.path() / "package");
  ASSERT_FALSE(deb.empty()) << "CPack made no .deb";
  const fs::path root = dir.path() / "root";
  // With -x, dpkg-deb only extracts the files: no install scripts run and no root rights are
  // needed.
  const ProcessResult unpacked =
      RunProcess("/usr/bin/dpkg-deb", {"-x", deb.string(), root.string()}, {}, std::chrono::seconds(120));
  ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
  // EXPECT keeps the loop going, so one run names every missing file.
  for (const char* file : {"usr/bin/vorkan", "usr/bin/vorkan-server", "usr/bin/vorkan-relay", "usr/bin/vorkan-admin",
                           "usr/share/vorkan/audio/Music.wav", "usr/share/vorkan/ads/catalog.json",
                           "usr/lib/systemd/system/vorkan-server.service",
                           "usr/lib/systemd/system/vorkan-relay.service"})
    EXPECT_TRUE(fs::exists(root / file)) << file;
  // The units start the programs where the package puts them.
  EXPECT_NE(test_support::ReadText(root / "usr/lib/systemd/system/vorkan-server.service")
                .find("ExecStart=/usr/bin/vorkan-server "),
            std::string::npos);

  // The unpacked server serves the house ads it was installed with.
  ServerProcess server({.data = dir.path() / "data", .binary = (root / "usr/bin/vorkan-server").string()});
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  HttpClient http(server.BaseUrl());
  EXPECT_EQ(http.get("/healthz").status, 200);
  const HttpReply creative = http.get("/ads/creative/river-fish");
  ASSERT_EQ(creative.status, 200);
  EXPECT_EQ(creative.body, test_support::ReadText(root / "usr/share/vorkan/ads/river-fish.png"));
  // The ads path in the help must start with the temporary root; a fixed /usr/share/vorkan/ads
  // would not match.
  const ProcessResult help = RunProcess((root / "usr/bin/vorkan-server").string(), {"--help"});
  EXPECT_NE(help.out.find((root / "usr/share/vorkan/ads").string()), std::string::npos) << help.out;
}

}  // namespace
}  // namespace integration_test
