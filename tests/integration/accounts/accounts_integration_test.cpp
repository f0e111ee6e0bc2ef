// Accounts of the real game against the real vorkan-server: the game's
// account bots tap the real sign-up, sign-in and settings windows; the
// records they leave are read back with the server's admin key.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/media/png_codec.h"
#include "tests/integration/support/game_server_test.h"

namespace {

using integration_test::Device;
using integration_test::ErrorLine;
using integration_test::ParseOk;
using integration_test::UniqueEmail;
using GameResult = integration_test::ProcessResult;

// Tests compare these sentences whole, through ErrorLine, with the last line a refused bot prints,
// so a change of one word or full stop in the service's text fails them.
constexpr const char* kEmailInUse = "The email address is already in use by another account.";
constexpr const char* kWrongPassword = "The password is invalid or the user does not have a password.";
constexpr const char* kNoUser =
    "There is no user record corresponding to this identifier. The user may have been deleted.";

// Each test makes its own Devices, whose data folders stand for separate phones: what one run
// saves there, such as the signed-in account, is what the next run on the same Device starts from.
// A bot's last output line carries its result, read with ParseOk when it succeeds or compared with
// an ErrorLine when it is refused.
class Accounts : public integration_test::GameServerTest {
 protected:
  // `more` goes after the fixed flags, so a test names only what it changes, such as --country 5.
  // The password here must stay equal to SignIn's default, since tests sign up with one helper and
  // sign in with the other.
  GameResult SignUp(const Device& device, const std::string& email, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"signup", "--email", email, "--password", "river-boat-7", "--name", "Omar"};
    args.insert(args.end(), more.begin(), more.end());
    return Bot(device, args);
  }
  GameResult SignIn(const Device& device, const std::string& email, const std::string& password = "river-boat-7") {
    return Bot(device, {"signin", "--email", email, "--password", password});
  }

  // The stored settings of `device` as JSON (an object; empty when no file).
  static nlohmann::json Settings(const Device& device) {
    std::ifstream in(device.data.path() / "settings.json");
    if (!in) return nlohmann::json::object();
    // With exceptions turned off, malformed text gives a discarded value instead of a throw, and
    // contains() is false on it for every key.
    return nlohmann::json::parse(in, nullptr, false);
  }
};

TEST_F(Accounts, SignUpStoresTheNewProfileWithItsKeysInOrderAndAShortId) {
  Device phone;
  const std::string email = UniqueEmail("signup");
  const GameResult r = SignUp(phone, email, {"--female", "--country", "5", "--avatar", "3"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto ok = ParseOk(r.LastLine());
  ASSERT_TRUE(ok) << r.LastLine();
  EXPECT_EQ(ok->fish, 250);
  EXPECT_EQ(ok->diamonds, 5);
  EXPECT_EQ(ok->type, "Vorkan");
  EXPECT_EQ(ok->gender, 'F');
  EXPECT_EQ(ok->country, 5);
  EXPECT_EQ(ok->avatar, 3);
  EXPECT_EQ(ok->name, "Omar");
  // regex_match needs the whole string to fit: ten digits, the first from 1 to 8 and the others
  // from 0 to 8, so a 9 or a leading 0 fails.
  EXPECT_TRUE(std::regex_match(ok->short_id, std::regex("[1-8][0-8]{9}"))) << ok->short_id;

  const auto text = StoredText("User/" + ok->uid);
  ASSERT_TRUE(text.has_value());
  // ordered_json keeps the keys as the stored text has them. Plain nlohmann::json would sort them
  // by name and the order check below would mean nothing.
  const auto stored = nlohmann::ordered_json::parse(*text);
  std::vector<std::string> keys;
  for (const auto& item : stored.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ID", "uID", "Name", "Email", "IsThereAvatar", "Avatar", "AccountType",
                                            "Gender", "Country", "Level", "Fish", "Diamond", "Emerald", "Purchases",
                                            "FriendsRequsts", "Friends", "NumberOfWins", "ProbabilityOfWin", "Wins",
                                            "Lose", "InvitePlayers", "Gifts"}));
  EXPECT_EQ(stored["ID"], ok->uid);
  EXPECT_EQ(stored["uID"], ok->short_id);
  EXPECT_EQ(stored["Email"], email);
  // The record holds the gender as a character code, and 'F' is 70; the bot's ok line gives the
  // same value as a letter.
  EXPECT_EQ(stored["Gender"], 70);
  EXPECT_EQ(stored["Level"], 1);
  EXPECT_EQ(stored["IsThereAvatar"], true);
  EXPECT_EQ(stored["InvitePlayers"], nlohmann::ordered_json::parse(R"({"ID":"","InviteTime":""})"));
  // This second record leads from the short ID back to the user id. It is compared as raw text, so
  // added spaces would fail it too, and an absent record is simply unequal.
  EXPECT_EQ(StoredText("UIDs/" + ok->short_id), std::optional<std::string>(R"({"OrignalID":")" + ok->uid + "\"}"));
}

TEST_F(Accounts, ASignUpWithAPhotoStoresItAsA100By100PngUnderThePlayersPhotoRecord) {
  // A 400 x 300 picture in the player's gallery.
  engine::Texture picture(400, 300, 3);
  // Red grows from 0 at the left edge to 254 at the right (399 * 255 / 400), and green does the
  // same from top to bottom. The colour of a pixel therefore tells where in the picture it came
  // from, which the checks on the stored photo rely on.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      // Rows follow each other without padding, three bytes to a pixel: x = 10, y = 2 starts at
      // byte (2 * 400 + 10) * 3 = 2430.
      std::uint8_t* p = picture.pixels.data() + (static_cast<std::size_t>(y) * 400 + x) * 3;
      p[0] = static_cast<std::uint8_t>(x * 255 / 400);
      p[1] = static_cast<std::uint8_t>(y * 255 / 300);
      p[2] = 90;
    }
  const std::vector<std::uint8_t> png = media::EncodePng(picture);
  const auto file = admin_data_.Write("holiday.png", std::string(png.begin(), png.end()));

  Device phone;
  const GameResult r = SignUp(phone, UniqueEmail("photo"), {"--photo", file.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto ok = ParseOk(r.LastLine());
  ASSERT_TRUE(ok) << r.LastLine();

  const auto text = StoredText("ProfileImage/" + ok->uid);
  ASSERT_TRUE(text.has_value());
  const auto record = nlohmann::json::parse(*text);
  // The photo is stored inside the JSON record as an array of byte values, which converts straight
  // into the PNG's bytes.
  const auto bytes = record["ImageUserBytes"].get<std::vector<std::uint8_t>>();
  ASSERT_FALSE(bytes.empty()) << "the photo was stored";
  std::string why;
  const auto decoded = media::DecodePng(bytes, &why);
  ASSERT_TRUE(decoded) << why;
  EXPECT_EQ(decoded->width, 100);
  EXPECT_EQ(decoded->height, 100);
  EXPECT_EQ(decoded->channels, 3);
  // Stretched, not cropped: the left edge is dark red, the right edge bright red.
  EXPECT_LT(decoded->pixels[0], 30);
  // 99 * 3 is the red byte of the top row's last pixel. Stretching 400 columns to 100 takes it
  // from about column 396, where red is 252. A centred 300-column crop would start at column 50
  // with red 31, so the left-edge limit of 30 is what tells the two apart.
  EXPECT_GT(decoded->pixels[99 * 3], 220);
}

// Fresh games on fresh servers draw their short IDs from the system, not from
// one seeded sequence: the first players of two new servers get different IDs.
TEST(ShortIds, TheFirstPlayersOfTwoFreshServersGetDifferentShortIds) {
  std::vector<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    // Declared inside the loop, so each pass has a server process and a phone of its own. The test
    // uses no fixture, because that would offer one server where two are needed, and so it spells
    // out the whole command line.
    integration_test::ServerProcess server({.dev_google = false});
    ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
    Device phone;
    const GameResult r = integration_test::RunProcess(
        integration_test::GameBinary(),
        {"--headless", "--data", phone.data.path().string(), "--server", server.BaseUrl(), "--bot", "signup", "--email",
         UniqueEmail("first"), "--password", "river-boat-7", "--name", "First"},
        {}, integration_test::kGameTimeout, integration_test::ErrorOutput::kMerged);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto ok = ParseOk(r.LastLine());
    ASSERT_TRUE(ok) << r.LastLine();
    ids.push_back(ok->short_id);
  }
  // The assertions in the loop leave the test on any failure, so both entries exist here.
  EXPECT_NE(ids[0], ids[1]);
}

TEST_F(Accounts, ASecondSignUpWithTheSameAddressIsRefusedWithTheServicesText) {
  const std::string email = UniqueEmail("twice");
  // Two devices are needed: a phone that is still signed in refuses another sign-up on its own
  // account, before the address could matter.
  Device first, second;
  ASSERT_EQ(SignUp(first, email).exit_code, 0);
  const GameResult again = SignUp(second, email);
  EXPECT_EQ(again.LastLine(), ErrorLine(kEmailInUse)) << again.out;
  EXPECT_EQ(again.exit_code, 1);
}

TEST_F(Accounts, SignUpFormsThatTheServiceOrTheGameRefuse) {
  // Each case spoils one field and keeps the others valid, so the expected text can come only from
  // that field.
  const struct {
    std::vector<std::string> args;
    std::string key;
  } cases[] = {
      {{"signup", "--email", "not-an-address", "--password", "river-boat-7", "--name", "Omar"},
       "The email address is badly formatted."},
      {{"signup", "--email", UniqueEmail("nopass"), "--password", "", "--name", "Omar"},
       "A password must be provided."},
      {{"signup", "--email", "", "--password", "river-boat-7", "--name", "Omar"}, "An email address must be provided."},
      {{"signup", "--email", UniqueEmail("noname"), "--password", "river-boat-7", "--name", ""}, "name"},
  };
  for (const auto& c : cases) {
    // A new device for each case keeps anything one attempt saved from reaching the next.
    Device phone;
    const GameResult r = Bot(phone, c.args);
    EXPECT_EQ(r.LastLine(), ErrorLine(c.key)) << r.out;
  }
}

TEST_F(Accounts, SignInOnAnotherDeviceShowsTheStoredProfile) {
  const std::string email = UniqueEmail("signin");
  // The tablet starts with an empty data folder, so the profile it shows must have come from the
  // server.
  Device phone, tablet;
  const GameResult created = SignUp(phone, email, {"--country", "7", "--avatar", "12"});
  ASSERT_EQ(created.exit_code, 0) << created.out;
  const auto signed_up = ParseOk(created.LastLine());
  ASSERT_TRUE(signed_up) << created.LastLine();

  const GameResult r = SignIn(tablet, email);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto signed_in = ParseOk(r.LastLine());
  ASSERT_TRUE(signed_in) << r.LastLine();
  EXPECT_EQ(signed_in->uid, signed_up->uid);
  EXPECT_EQ(signed_in->short_id, signed_up->short_id);  // assigned once, kept
  // The sign-up passed no --female, and the profile then holds 'M'.
  EXPECT_EQ(signed_in->gender, 'M');
  EXPECT_EQ(signed_in->country, 7);
  EXPECT_EQ(signed_in->avatar, 12);
  EXPECT_EQ(signed_in->name, "Omar");
  EXPECT_EQ(signed_in->fish, 250);
}

TEST_F(Accounts, RefusedSignInsShowTheServicesText) {
  const std::string email = UniqueEmail("refused");
  Device phone;
  ASSERT_EQ(SignUp(phone, email).exit_code, 0);
  Device other;
  EXPECT_EQ(SignIn(other, email, "wrong-password").LastLine(), ErrorLine(kWrongPassword));
  // This address was never signed up, so the answer differs from the one for a known address with
  // a wrong password.
  EXPECT_EQ(SignIn(other, UniqueEmail("nobody")).LastLine(), ErrorLine(kNoUser));
  // Still signed out: the right password works afterwards.
  EXPECT_EQ(SignIn(other, email).exit_code, 0);
}

TEST_F(Accounts, SignOutForgetsTheAccountAndEveryStoredSetting) {
  const std::string email = UniqueEmail("signout");
  Device phone;
  const GameResult created = SignUp(phone, email);
  ASSERT_EQ(created.exit_code, 0) << created.out;
  const auto ok = ParseOk(created.LastLine());
  ASSERT_TRUE(ok);

  // Settings a player would have made: control mode, gender, voice recorder.
  {
    // The edit starts from the file the sign-up left, so its other entries stay, and the new ones
    // use the same "t" and "v" form.
    nlohmann::json settings = Settings(phone);
    settings["Mode"] = {{"t", "i"}, {"v", 2}};
    settings["Gender"] = {{"t", "i"}, {"v", 1}};
    settings["Recorder"] = {{"t", "i"}, {"v", 1}};
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next game process reads it.
    std::ofstream(phone.data.path() / "settings.json") << settings.dump();
  }
  // A second sign-up is refused at once, naming the account and the command that signs it out.
  const std::string refused = SignUp(phone, UniqueEmail("while-signed-in")).LastLine();
  // rfind with position 0 can match only at the very start, so this is a "starts with" check; the
  // rest of the message is free to follow.
  EXPECT_EQ(refused.rfind("error key=\"the account " + ok->uid + " (" + email + ") is signed in", 0), 0u) << refused;
  EXPECT_NE(refused.find("sign out first: scripts/play --bot signout"), std::string::npos) << refused;
  // That run read the settings and kept them.
  const nlohmann::json before = Settings(phone);
  ASSERT_TRUE(before.contains("Mode") && before.contains("Recorder")) << before.dump();
  // Seeing 1 here gives the later check its meaning: a 0 after the sign-out is then a real change.
  EXPECT_EQ(before["Gender"]["v"], 1) << before.dump();

  const GameResult out = Bot(phone, {"signout"});
  EXPECT_EQ(out.LastLine(), "ok uid=" + ok->uid + " signed out") << out.out;
  const nlohmann::json after = Settings(phone);
  EXPECT_FALSE(after.contains("Mode")) << after.dump();
  EXPECT_FALSE(after.contains("Recorder")) << after.dump();
  // The menu that opens after sign-out stores the character's default gender again.
  EXPECT_TRUE(!after.contains("Gender") || after["Gender"]["v"] == 0) << after.dump();

  const std::string second_signout = Bot(phone, {"signout"}).LastLine();
  EXPECT_EQ(second_signout.rfind("error key=\"no account is signed in", 0), 0u) << second_signout;
  EXPECT_NE(second_signout.find("sign in first: scripts/play --bot signin"), std::string::npos) << second_signout;
  // Signing out clears the device only. The account stays on the server, and the same password
  // leads back to the same user id.
  const GameResult back = SignIn(phone, email);
  ASSERT_EQ(back.exit_code, 0) << back.out;
  EXPECT_EQ(ParseOk(back.LastLine())->uid, ok->uid);
}

TEST_F(Accounts, GoogleSignUpCompletesAProfileOfTypeGoogle) {
  const std::string email = UniqueEmail("google");
  Device phone;
  // The Google way takes no --password, and the profile's type becomes "Google" where an e-mail
  // sign-up gives "Vorkan".
  const GameResult r = Bot(phone, {"signup", "--google", "--email", email, "--name", "Nahr", "--avatar", "4"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto ok = ParseOk(r.LastLine());
  ASSERT_TRUE(ok) << r.LastLine();
  EXPECT_EQ(ok->type, "Google");
  EXPECT_EQ(ok->name, "Nahr");
  EXPECT_EQ(ok->avatar, 4);
  const auto stored = nlohmann::json::parse(StoredText("User/" + ok->uid).value_or("{}"));
  EXPECT_EQ(stored["Email"], email);
  EXPECT_EQ(stored["AccountType"], "Google");
}

TEST_F(Accounts, ThePlainHeadlessGameWalksToTheMenuWithoutErrorsSignedOutAndSignedIn) {
  Device phone;
  // The lambda returns the run's result, so it uses EXPECT checks: gtest's ASSERT macros return
  // without a value and would not compile here. `state` tells in a failure message which of the
  // two walks broke.
  const auto walk = [&](const char* state) {
    const GameResult r = Game(phone, {"--seconds", "15"});
    EXPECT_EQ(r.exit_code, 0) << state << "\n" << r.out;
    EXPECT_NE(r.out.find("vorkan: scene \"SinglePlayer\""), std::string::npos) << state << "\n" << r.out;
    EXPECT_NE(r.out.find("vorkan: stopped after 15.0 s in scene \"SinglePlayer\""), std::string::npos)
        << state << "\n" << r.out;
    EXPECT_EQ(r.out.find("[Error]"), std::string::npos) << state << "\n" << r.out;
    return r;
  };
  walk("signed out");
  // Signing up on the same phone leaves the account in its data folder, and the second walk starts
  // from there.
  const GameResult created = SignUp(phone, UniqueEmail("walk"));
  ASSERT_EQ(created.exit_code, 0) << created.out;
  const GameResult signed_in = walk("signed in");
  // The menu found the signed-in account (its user id is logged at start).
  EXPECT_NE(signed_in.out.find("[Info] " + ParseOk(created.LastLine())->uid), std::string::npos) << signed_in.out;
}

}  // namespace
