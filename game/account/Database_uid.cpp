#include "game/account/Database.h"

void Database::CreatNewUID() { CheckifUID = true; }
