// Gift cards end to end: vorkan-admin seeds a card on the real server, the
// game's redeem bot signs in and redeems it through the gift window.

#include <regex>

#include "tests/integration/extras/extras_server.h"

namespace integration_test {
namespace {

class Redeem : public ExtrasServerTest {
 protected:
  void Seed(const std::string& code, const std::string& card_id) {
    auto r = RunAdmin({"gift", "put", "--code", code, "--card-id", card_id});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  // Runs the redeem bot on the game data folder `game`; signs in first when `account` is given.
  ProcessResult Bot(const std::string& game, const std::string& code, const Account* account) {
    std::vector<std::string> args = {"--headless", "--data",  (dir.path() / game).string(), "--server",
                                     server->BaseUrl(), "--bot", "redeem", "--code", code};
    if (account) args.insert(args.end(), {"--email", account->player.email, "--password", account->password});
    return RunProcess(AppBinary("vorkan"), args, {{"VORKAN_SERVER", ""}, {"VORKAN_DATA", ""}});
  }
};

TEST_F(Redeem, SeededCardIsGrantedOncePerPlayer) {
  Seed("Winter-Boat", "VORKAN-GIFT-1");
  Account salem = SignUpWithProfile("salem");

  // Typed in upper case; the card is stored under the lower-case key.
  auto first = Bot("salem-game", "WINTER-BOAT", &salem);
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_EQ(first.OutLines(), std::vector<std::string>{"ok gift=VORKAN-GIFT-1 card=0 fish=2750 diamonds=15 item=18"});
  auto after_first = StoredProfile(salem.player.uid);
  ASSERT_TRUE(after_first);
  EXPECT_EQ(after_first->Gifts, std::vector<std::string>{"VORKAN-GIFT-1"});
  EXPECT_EQ(after_first->Purchases, std::vector<std::string>{"18"});

  // The same player again (still signed in on that game): expired, nothing granted.
  auto second = Bot("salem-game", "winter-boat", nullptr);
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_TRUE(second.out.empty()) << second.out;
  EXPECT_EQ(second.ErrLines(), std::vector<std::string>{"error key=\"Card ID Is Expired\""});
  auto after_second = StoredProfile(salem.player.uid);
  ASSERT_TRUE(after_second);
  EXPECT_EQ(after_second->Fish, 2750);
  EXPECT_EQ(after_second->Diamond, 15);
  EXPECT_EQ(after_second->Gifts.size(), 1u);

  // Nothing limits how many players redeem a card: another player gets it too.
  Account mona = SignUpWithProfile("mona", u'F');
  auto other = Bot("mona-game", "winter-boat", &mona);
  EXPECT_EQ(other.OutLines(), std::vector<std::string>{"ok gift=VORKAN-GIFT-1 card=0 fish=2750 diamonds=15 item=18"});
}

TEST_F(Redeem, PlayerSignedUpThroughTheGameRedeemsThroughTheGame) {
  Seed("spring", "VORKAN-GIFT-1");
  auto signup = RunProcess(AppBinary("vorkan"),
                           {"--headless", "--data", (dir.path() / "new-game").string(), "--server", server->BaseUrl(),
                            "--bot", "signup", "--email", "newcomer@example.com", "--password", "secret-pass",
                            "--name", "Newcomer"},
                           {{"VORKAN_SERVER", ""}, {"VORKAN_DATA", ""}});
  ASSERT_EQ(signup.exit_code, 0) << signup.out << signup.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(signup.out, m, std::regex(R"(ok uid=(\S+) uID=([0-8]{10}) )"))) << signup.out;
  const std::string uid = m[1], short_id = m[2];
  // The short ID the game assigned maps back to the player.
  auto mapping = json::ReadOrNone<uID>(http->get(DbPath({"UIDs", short_id}), Admin()).body);
  ASSERT_TRUE(mapping);
  EXPECT_EQ(mapping->OrignalID, uid);

  auto r = Bot("new-game", "Spring", nullptr);
  EXPECT_EQ(r.OutLines(), std::vector<std::string>{"ok gift=VORKAN-GIFT-1 card=0 fish=2750 diamonds=15 item=18"});
  auto stored = StoredProfile(uid);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->uID, short_id);
  EXPECT_EQ(stored->Gifts, std::vector<std::string>{"VORKAN-GIFT-1"});
}

TEST_F(Redeem, EachCardGrantsItsOwnBoatAndPicture) {
  Seed("card-two", "VORKAN-GIFT-2");
  Seed("card-three", "VORKAN-GIFT-3");
  Account player = SignUpWithProfile("cards");
  auto two = Bot("cards-game", "card-two", &player);
  EXPECT_EQ(two.OutLines(), std::vector<std::string>{"ok gift=VORKAN-GIFT-2 card=1 fish=2750 diamonds=15 item=20"});
  auto three = Bot("cards-game", "card-three", nullptr);
  EXPECT_EQ(three.OutLines(), std::vector<std::string>{"ok gift=VORKAN-GIFT-3 card=2 fish=5250 diamonds=25 item=21"});
  auto stored = StoredProfile(player.player.uid);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Purchases, (std::vector<std::string>{"20", "21"}));
  EXPECT_EQ(stored->Gifts, (std::vector<std::string>{"VORKAN-GIFT-2", "VORKAN-GIFT-3"}));
}

TEST_F(Redeem, CodeThatWasNeverSeededIsExpired) {
  Account player = SignUpWithProfile("unseeded");
  auto r = Bot("unseeded-game", "no-such-code", &player);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(r.ErrLines(), std::vector<std::string>{"error key=\"Card ID Is Expired\""});
  EXPECT_TRUE(StoredProfile(player.player.uid)->Gifts.empty());
}

}  // namespace
}  // namespace integration_test
