/*
 * Checks how signed-in credentials are kept as a file on disk: saved, loaded, replaced and
 * removed. The fixture gives each test a temporary folder and a path one level below it, in a
 * folder it does not create, so a save has to make the parent itself. Most tests save one fixed
 * sample and then look at the result through a load or directly through the file system.
 */
#include "platform/cloud/credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace cloud_test {

namespace {

cloud::Credentials Sample() {
  return {"uid-1", "a@b.test", "password", "id.token", "refresh.token", 1'700'000'000'123};
}

class CredentialsFileTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder_.path() / "game" / cloud::kCredentialsFileName; }
  test_support::TempFolder folder_;
};

TEST_F(CredentialsFileTest, RoundTripsEveryField) {
  cloud::SaveCredentials(File(), Sample());
  auto loaded = cloud::LoadCredentials(File());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->uid, "uid-1");
  EXPECT_EQ(loaded->email, "a@b.test");
  EXPECT_EQ(loaded->provider, "password");
  EXPECT_EQ(loaded->id_token, "id.token");
  EXPECT_EQ(loaded->refresh_token, "refresh.token");
  EXPECT_EQ(loaded->expires_at_ms, 1'700'000'000'123);
}

TEST_F(CredentialsFileTest, IsReadableOnlyByItsOwnerEvenUnderAWideUmask) {
  // A umask of 0 strips no permission bits, so the 0600 found below must come from the save
  // itself. The old mask goes back before the first assertion because it belongs to the whole
  // process and would otherwise carry over into later tests.
  mode_t old = ::umask(0);
  cloud::SaveCredentials(File(), Sample());
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CredentialsFileTest, ReplacingLeavesNoTemporaryFileBehind) {
  cloud::SaveCredentials(File(), Sample());
  auto second = Sample();
  second.uid = "uid-2";
  cloud::SaveCredentials(File(), second);
  EXPECT_EQ(cloud::LoadCredentials(File())->uid, "uid-2");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(File().parent_path())) {
    (void)e;
    ++entries;
  }
  // Anything left beside the credentials by the second save would raise the count above 1.
  EXPECT_EQ(entries, 1);
}

TEST_F(CredentialsFileTest, MissingFileIsSignedOutWithoutAProblem) {
  std::string problem;
  EXPECT_FALSE(cloud::LoadCredentials(File(), &problem));
  EXPECT_EQ(problem, "");
}

TEST_F(CredentialsFileTest, DamagedFilesAreRefusedWithAProblem) {
  const char* contents[] = {
      "",
      "not json",
      "[1,2]",
      R"({"uid":"u","email":"e","provider":"p","idToken":"i","refreshToken":"r"})",
      R"({"uid":7,"email":"e","provider":"p","idToken":"i","refreshToken":"r","expiresAtMs":1})",
      R"({"uid":"","email":"e","provider":"p","idToken":"i","refreshToken":"r","expiresAtMs":1})",
  };
  // An ofstream does not create folders; without this nothing would be written and each case would
  // only test a missing file.
  std::filesystem::create_directories(File().parent_path());
  for (const char* text : contents) {
    SCOPED_TRACE(text);
    std::ofstream(File(), std::ios::trunc) << text;
    std::string problem;
    EXPECT_FALSE(cloud::LoadCredentials(File(), &problem));
    EXPECT_NE(problem, "");
  }
}

TEST_F(CredentialsFileTest, RemoveDeletesAndToleratesAMissingFile) {
  cloud::SaveCredentials(File(), Sample());
  cloud::RemoveCredentials(File());
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_NO_THROW(cloud::RemoveCredentials(File()));
}

TEST_F(CredentialsFileTest, SaveIntoAnUnwritablePlaceThrows) {
  // A regular file cannot contain entries, so the save fails whatever rights the user running the
  // tests has, which a read-only folder would not ensure for root.
  std::filesystem::path blocker = folder_.path() / "blocker";
  std::ofstream(blocker) << "x";  // a file where the folder should be
  EXPECT_THROW(cloud::SaveCredentials(blocker / "credentials.json", Sample()), std::runtime_error);
}

}  // namespace

}  // namespace cloud_test
