#pragma once
// The game's own tables as the operator console shows them: the store's item
// names, the gift cards and the key a gift code is stored under.

#include "server/console/game_catalog.h"

vorkan::server::GameCatalog GameCatalogOfTheGame();
