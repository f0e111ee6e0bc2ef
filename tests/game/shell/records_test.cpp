/*
 * Builds account records in code, writes them with json::Write and compares the text, or reads
 * text back with json::ReadOrNone and compares the fields. The exact strings pin key names,
 * spellings and order, so renaming or moving a key in the record tables fails here. Reading is
 * held to a looser rule: absent keys and values of the wrong type fall back to defaults, and
 * unknown keys are skipped. Only text with nothing in it, or null, gives no record at all.
 */
#include "game/shell/records.h"

#include <gtest/gtest.h>

namespace {

// The record that sign-up makes for a new e-mail account.
User SignUpUser(char16_t gender) {
  // Fields not set here, such as uID, Emerald, the lists and InvitePlayers, keep their defaults,
  // and the first test expects those to be written too, as "", 0, [] and a nested object.
  User user;
  user.ID = "k3Jd9aPq";
  user.Name = "Omar";
  user.Email = "omar@example.com";
  user.IsThereAvatar = true;
  user.Avatar = 2;
  user.AccountType = "Vorkan";
  user.Gender = gender;
  user.Country = 4;
  user.Level = 1;
  user.Fish = 250;
  user.Diamond = 5;
  return user;
}

TEST(UserRecord, SignUpRecordWritesItsTwentyTwoKeysInTableOrder) {
  // Gender is a char16_t but is written as a number: u'M' becomes 77, not "M".
  EXPECT_EQ(json::Write(SignUpUser(u'M')),
            R"({"ID":"k3Jd9aPq","uID":"","Name":"Omar","Email":"omar@example.com","IsThereAvatar":true,)"
            R"("Avatar":2,"AccountType":"Vorkan","Gender":77,"Country":4,"Level":1,"Fish":250,"Diamond":5,)"
            R"("Emerald":0,"Purchases":[],"FriendsRequsts":[],"Friends":[],"NumberOfWins":0,)"
            R"("ProbabilityOfWin":0,"Wins":0,"Lose":0,"InvitePlayers":{"ID":"","InviteTime":""},"Gifts":[]})");
}

TEST(UserRecord, GenderIsWrittenAndReadAsItsCharacterCode) {
  const std::string text = json::Write(SignUpUser(u'F'));
  EXPECT_NE(text.find(R"("Gender":70,)"), std::string::npos) << text;
  EXPECT_EQ(json::ReadOrNone<User>(R"({"Gender":70})")->Gender, u'F');
  EXPECT_EQ(json::ReadOrNone<User>(R"({"Gender":77})")->Gender, u'M');
}

TEST(UserRecord, PlayedProfileReadsBackEqual) {
  User user = SignUpUser(u'F');
  user.uID = "0123456789";
  // UTF-8 bytes beyond ASCII and embedded double quotes make the round trip depend on correct
  // escaping.
  user.Name = "\xD8\xB9\xD9\x85\xD8\xB1 \"the boatman\"";
  // The repeated "18" must survive, since the list is compared with its order and duplicates.
  user.Purchases = {"18", "3", "18"};
  user.FriendsRequsts = {"a1"};
  user.Friends = {"b2", "c3"};
  user.Wins = 12;
  user.Lose = 3;
  user.InvitePlayers = {"b2", "2024-05-01T10:20:30"};
  user.Gifts = {"card-7"};
  EXPECT_EQ(json::ReadOrNone<User>(json::Write(user)), user);
}

TEST(UserRecord, StoredRecordWithoutListsReadsWithEmptyLists) {
  const auto user = json::ReadOrNone<User>(
      R"({"ID":"x","Name":"Omar","Fish":90,"FriendsRequsts":["y"],"InvitePlayers":{"ID":"z"}})");
  ASSERT_TRUE(user.has_value());
  EXPECT_TRUE(user->Purchases.empty());
  EXPECT_TRUE(user->Gifts.empty());
  EXPECT_EQ(user->Fish, 90);
  EXPECT_EQ(user->FriendsRequsts, std::vector<std::string>{"y"});
  // Defaults apply inside the nested record as well: a missing InviteTime reads as an empty
  // string.
  EXPECT_EQ(user->InvitePlayers, (Invite{"z", ""}));
}

TEST(UserRecord, NothingStoredGivesNoRecord) {
  for (const char* text : {"", "null", " \n"}) {
    EXPECT_EQ(json::ReadOrNone<User>(text), std::nullopt) << text;
  }
}

TEST(AccountRecords, SmallRecordsWriteTheirKeysInOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {json::Write(Invite{"a", "2024-05-01T10:20:30"}), R"({"ID":"a","InviteTime":"2024-05-01T10:20:30"})"},
      {json::Write(uID{"k3Jd9aPq"}), R"({"OrignalID":"k3Jd9aPq"})"},
      {json::Write(ImageUser{{137, 80, 78, 71, 0, 255}}), R"({"ImageUserBytes":[137,80,78,71,0,255]})"},
      {json::Write(ImageUser{}), R"({"ImageUserBytes":[]})"},
      {json::Write(GiftID{"card-7", true, 3, {"t1", "t2"}}),
       R"({"ID":"card-7","Limited":true,"Members":3,"AsTest":["t1","t2"]})"},
      {json::Write(Massege{"a", "hi\n", true}), R"({"SenderID":"a","TextMassege":"hi\n","Seen":true})"},
      {json::Write(ApiTime{"2024-05-01T10:20:30", 7200}), R"({"dateTime":"2024-05-01T10:20:30","utcOffsetSeconds":7200})"},
  };
  for (const auto& [written, expected] : cases) EXPECT_EQ(written, expected);
}

TEST(AccountRecords, PhotoBytesOfEveryValueReadBack) {
  ImageUser photo;
  // Counts down from 255 to 0, so each byte value occurs once, zero included.
  for (int i = 0; i < 256; ++i) photo.ImageUserBytes.push_back(static_cast<std::uint8_t>(255 - i));
  EXPECT_EQ(json::ReadOrNone<ImageUser>(json::Write(photo)), photo);
}

TEST(AccountRecords, TimeServiceReplyGivesItsDateTime) {
  const auto time = json::ReadOrNone<ApiTime>(
      R"({"year":2024,"month":5,"day":1,"dateTime":"2024-05-01T10:20:30.1234567","timeZone":"UTC","dstActive":false})");
  EXPECT_EQ(time, ApiTime{"2024-05-01T10:20:30.1234567"}) << "a reply without an offset is read at UTC";
  // The offset is signed: -18000 seconds is five hours behind UTC.
  EXPECT_EQ(json::ReadOrNone<ApiTime>(R"({"dateTime":"2024-05-01T10:20:30","utcOffsetSeconds":-18000})"),
            (ApiTime{"2024-05-01T10:20:30", -18000}));
}

TEST(AccountRecords, GiftCardReadsItsIdWhateverTheOtherFieldsHold) {
  // Each mistyped value falls back on its own: "yes" to false, 1.5 to 0 and null to an empty list,
  // while the ID is still read.
  const auto gift = json::ReadOrNone<GiftID>(R"({"ID":"card-7","Limited":"yes","Members":1.5,"AsTest":null})");
  EXPECT_EQ(gift, (GiftID{"card-7", false, 0, {}}));
}

}  // namespace
