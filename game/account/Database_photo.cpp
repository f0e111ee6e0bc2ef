#include "game/account/Database.h"

void Database::SaveProfileImage() {}
void Database::UpdateProfile() {}
void Database::LoadImageProfile() {}
