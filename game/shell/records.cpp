// The serializer code of the account records, compiled once for the game.
#include "game/shell/records.h"

VORKAN_JSON_INSTANTIATE(Invite);
VORKAN_JSON_INSTANTIATE(User);
VORKAN_JSON_INSTANTIATE(uID);
VORKAN_JSON_INSTANTIATE(ImageUser);
VORKAN_JSON_INSTANTIATE(GiftID);
VORKAN_JSON_INSTANTIATE(Massege);
VORKAN_JSON_INSTANTIATE(ApiTime);
