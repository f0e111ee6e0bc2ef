#pragma once
// The records kept in the cloud document store (User, uID, ImageUser, GiftID)
// and the two that only travel as JSON (Massege, ApiTime). Fields are listed
// in the order they are written; the names are the JSON keys.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"

// A pending match invitation, nested in User; an empty ID means none.
struct Invite {
  std::string ID;          // user id of the inviting player
  // "yyyy-MM-ddTHH:mm:ss+HH:MM" from the time service: its zone's wall clock
  // and that zone's UTC offset then (older games wrote no offset).
  std::string InviteTime;
  friend bool operator==(const Invite&, const Invite&) = default;
};
VORKAN_RECORD(Invite, ID, InviteTime);

// One player's profile, stored under User/<ID>.
struct User {
  std::string ID;                           // user id from the authentication service
  std::string uID;                          // 10-digit short player ID; empty until assigned
  std::string Name;                         // display name
  std::string Email;                        // e-mail of the authentication account
  bool IsThereAvatar = false;               // true: built-in avatar; false: stored photo
  int Avatar = 0;                           // index into the avatar pictures
  std::string AccountType;                  // "Vorkan" or "Google"
  char16_t Gender = 0;                      // 'M' or 'F', written as 77 or 70
  int Country = 0;                          // index into the country flags
  int Level = 0;                            // 1 from sign-up on
  int Fish = 0;                             // soft currency
  int Diamond = 0;                          // hard currency
  int Emerald = 0;                          // always 0
  std::vector<std::string> Purchases;       // owned item numbers as decimal text, in order of acquisition
  std::vector<std::string> FriendsRequsts;  // user ids asking to become friends
  std::vector<std::string> Friends;         // user ids of friends
  int NumberOfWins = 0;                     // always 0
  int ProbabilityOfWin = 0;                 // always 0
  int Wins = 0;                             // online races won
  int Lose = 0;                             // online races lost
  Invite InvitePlayers;                     // pending match invitation
  std::vector<std::string> Gifts;           // card IDs of redeemed gift cards
  friend bool operator==(const User&, const User&) = default;
};
VORKAN_RECORD(User, ID, uID, Name, Email, IsThereAvatar, Avatar, AccountType, Gender, Country, Level, Fish,
              Diamond, Emerald, Purchases, FriendsRequsts, Friends, NumberOfWins, ProbabilityOfWin, Wins, Lose,
              InvitePlayers, Gifts);

// Maps a short player ID to a user id, stored under UIDs/<short ID>.
struct uID {
  std::string OrignalID;  // the user id
  friend bool operator==(const uID&, const uID&) = default;
};
VORKAN_RECORD(uID, OrignalID);

// A profile photo (PNG bytes), stored under ProfileImage/<ID>; empty for an avatar.
struct ImageUser {
  std::vector<std::uint8_t> ImageUserBytes;
  friend bool operator==(const ImageUser&, const ImageUser&) = default;
};
VORKAN_RECORD(ImageUser, ImageUserBytes);

// One gift card, stored under GiftsID/<code key>.
struct GiftID {
  std::string ID;                 // card ID
  bool Limited = false;
  int Members = 0;
  std::vector<std::string> AsTest;
  friend bool operator==(const GiftID&, const GiftID&) = default;
};
VORKAN_RECORD(GiftID, ID, Limited, Members, AsTest);

// A message record.
struct Massege {
  std::string SenderID;
  std::string TextMassege;
  bool Seen = false;
  friend bool operator==(const Massege&, const Massege&) = default;
};
VORKAN_RECORD(Massege, SenderID, TextMassege, Seen);

// The reply of the public time service.
struct ApiTime {
  std::string dateTime;
  int utcOffsetSeconds = 0;  // the zone's offset from UTC at that time
  friend bool operator==(const ApiTime&, const ApiTime&) = default;
};
VORKAN_RECORD(ApiTime, dateTime, utcOffsetSeconds);

VORKAN_JSON_DECLARE(Invite);
VORKAN_JSON_DECLARE(User);
VORKAN_JSON_DECLARE(uID);
VORKAN_JSON_DECLARE(ImageUser);
VORKAN_JSON_DECLARE(GiftID);
VORKAN_JSON_DECLARE(Massege);
VORKAN_JSON_DECLARE(ApiTime);
