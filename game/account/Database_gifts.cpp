#include "game/account/Database.h"

void Database::CheckGift() {}
void Database::GetGift(void*, void*) {}
void Database::GiftGiver(const std::string&) {}
void Database::CountnueToGiftGiver() {}
std::string Database::GiftCodeKey(const std::string& code) { return code; }
void Database::RefreshGiftPreview() {}
