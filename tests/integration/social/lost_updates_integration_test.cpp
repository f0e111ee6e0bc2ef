// Two real games change one stored profile at the same moment against the
// real server, each through its own bot: an acceptance that lands in the
// requester's Friends while the requester's game pays an ad grant, and a
// store purchase on one device of a player while a gift card is redeemed on
// another. Every round ends with both changes stored. The ad plays for a few
// seconds, so the acceptances run in several lanes at once, each with a pair
// of players of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/account/gift_cards.h"
#include "game/scenes/store/store_catalog.h"
#include "game/shell/records.h"
#include "platform/json/json.h"
#include "tests/integration/social/social_fixture.h"

namespace {

using integration_test::kCallTimeout;

constexpr int kRounds = 20;
constexpr int kLanes = 4;  // acceptance rounds run in this many lanes at once
// The most one scenario may take: it takes well under a minute on an idle
// machine, and a loaded one gets room before rounds are given up.
constexpr auto kScenarioLimit = std::chrono::minutes(6);

class LostUpdatesWithServer : public social_test::SocialTest {
 protected:

  // Runs both bots at once; their results, in order.
  std::pair<std::string, std::string> Together(const Player& first, std::vector<std::string> first_args,
                                               const Player& second, std::vector<std::string> second_args) {
    auto one = std::async(std::launch::async, [&] { return Line(first, first_args); });
    auto two = std::async(std::launch::async, [&] { return Line(second, second_args); });
    return {one.get(), two.get()};
  }
  // Replaces fields of the stored profile of `uid` (with the admin key).
  void Seed(const std::string& uid, const nlohmann::json& fields) {
    nlohmann::ordered_json profile = nlohmann::ordered_json::parse(Profile(uid).dump());
    for (const auto& [key, value] : fields.items()) profile[key] = value;
    auto write = admin_->Store()->Root().Child("User/" + uid).Write(profile.dump());
    ASSERT_TRUE(write.Wait(kCallTimeout));
    ASSERT_TRUE(write.IsCompletedSuccessfully()) << write.Error();
  }
  void SignIn(Player& player, const Player& signed_up, const std::string& email) {
    const auto r = Bot(player.device, {"signin", "--email", email, "--password", "river-boat-7"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    player.device.uid = signed_up.device.uid;
    player.short_id = signed_up.short_id;
  }
  static bool TimeLeft(std::chrono::steady_clock::time_point started) {
    return std::chrono::steady_clock::now() - started < kScenarioLimit;
  }
};

// The ad service fills every request.
class AdGrantWithServer : public LostUpdatesWithServer {
 protected:
  static void SetUpTestSuite() { StartServer({"--ads-fill", "1"}, true); }

  // One lane's rounds with its own two players; how many kept both changes.
  int AcceptanceRounds(int lane, int rounds, std::chrono::steady_clock::time_point started) {
    Player asker, accepter;
    SignUp(asker, "Salem" + std::to_string(lane));
    SignUp(accepter, "Noor" + std::to_string(lane));
    if (asker.short_id.empty() || accepter.short_id.empty()) return 0;
    int kept = 0;
    for (int round = 0; round < rounds && TimeLeft(started); ++round) kept += AcceptanceRound(asker, accepter, round);
    return kept;
  }
  // One round: 1 when both changes are stored.
  int AcceptanceRound(const Player& asker, const Player& accepter, int round) {
    SCOPED_TRACE(asker.device.uid + " round " + std::to_string(round));
    const int fish = 1000 + round;
    Seed(asker.device.uid, {{"Fish", fish}, {"Friends", nlohmann::json::array()}});
    Seed(accepter.device.uid, {{"FriendsRequsts", {asker.device.uid}}, {"Friends", nlohmann::json::array()}});

    const auto [accepted, watched] = Together(accepter, {"accept", "--from", asker.short_id}, asker,
                                              {"watch-ad", "--kind", "fish"});
    EXPECT_EQ(accepted, "accept: from=" + asker.device.uid + " friends=1");
    EXPECT_EQ(watched.rfind("watch-ad: kind=fish granted=100 ", 0), 0u) << watched;

    const auto stored = json::ReadOrNone<User>(Profile(asker.device.uid).dump());
    EXPECT_TRUE(stored.has_value());
    if (!stored) return 0;
    EXPECT_EQ(stored->Friends, std::vector<std::string>{accepter.device.uid}) << "the acceptance is kept";
    EXPECT_EQ(stored->Fish, fish + 100) << "the ad grant is kept";
    return stored->Friends == std::vector<std::string>{accepter.device.uid} && stored->Fish == fish + 100 ? 1 : 0;
  }
};

TEST_F(AdGrantWithServer, AnAcceptanceBesideAnAdGrantKeepsBoth) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::future<int>> lanes;
  for (int lane = 0; lane < kLanes; ++lane)
    lanes.push_back(std::async(std::launch::async, [this, lane, started] {
      return AcceptanceRounds(lane, kRounds / kLanes, started);
    }));
  int kept = 0;
  for (auto& lane : lanes) kept += lane.get();
  EXPECT_EQ(kept, kRounds);
}

// The ad service fills no request, so a gift card is granted at once.
class GiftWithServer : public LostUpdatesWithServer {
 protected:
  static void SetUpTestSuite() { StartServer({"--ads-fill", "0"}, true); }
};

TEST_F(GiftWithServer, AStorePurchaseBesideAGiftRedemptionKeepsBoth) {
  Player phone, tablet;
  const std::string email = integration_test::UniqueEmail("two-devices");
  {
    const auto r = Bot(phone.device, {"signup", "--email", email, "--password", "river-boat-7", "--name", "Rana"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto ok = integration_test::ParseOk(r.LastLine());
    ASSERT_TRUE(ok) << r.out;
    phone.device.uid = ok->uid;
    phone.short_id = ok->short_id;
  }
  ASSERT_NO_FATAL_FAILURE(SignIn(tablet, phone, email));
  const GiftCardTable cards;
  GiftID card;
  card.ID = cards.ids[0];
  auto seeded = admin_->Store()->Root().Child("GiftsID").Child(GiftCodeKeyOf("river-gift")).Write(json::Write(card));
  ASSERT_TRUE(seeded.Wait(kCallTimeout) && seeded.IsCompletedSuccessfully()) << seeded.Error();
  const scenes::CatalogEntry& item = scenes::StoreCatalog().front();

  const auto started = std::chrono::steady_clock::now();
  int kept = 0;
  for (int round = 0; round < kRounds && TimeLeft(started); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int fish = 5000 + round, diamonds = 100;
    ASSERT_NO_FATAL_FAILURE(Seed(phone.device.uid, {{"Fish", fish},
                                                    {"Diamond", diamonds},
                                                    {"Purchases", nlohmann::json::array()},
                                                    {"Gifts", nlohmann::json::array()}}));

    const auto [bought, redeemed] = Together(phone, {"buy", "--item", std::to_string(item.item)}, tablet,
                                             {"redeem", "--code", "river-gift"});
    EXPECT_EQ(redeemed.rfind("ok gift=" + card.ID, 0), 0u) << redeemed;
    EXPECT_EQ(bought.find("error"), std::string::npos) << bought;

    const auto stored = json::ReadOrNone<User>(Profile(phone.device.uid).dump());
    ASSERT_TRUE(stored.has_value());
    std::vector<std::string> purchases = stored->Purchases;
    std::sort(purchases.begin(), purchases.end());
    std::vector<std::string> expected = {std::to_string(item.item), GiftCardTable::kItems[0]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(purchases, expected) << "the bought item and the gift's boat are both kept";
    EXPECT_EQ(stored->Gifts, std::vector<std::string>{card.ID});
    EXPECT_EQ(stored->Fish, fish - item.fish + GiftCardTable::kFish);
    EXPECT_EQ(stored->Diamond, diamonds - item.diamonds + GiftCardTable::kDiamonds);
    if (purchases == expected && stored->Fish == fish - item.fish + GiftCardTable::kFish &&
        stored->Diamond == diamonds - item.diamonds + GiftCardTable::kDiamonds)
      ++kept;
  }
  EXPECT_EQ(kept, kRounds);
}

}  // namespace
