#pragma once
#include "platform/games/GamesService.h"

// What this game tells a games service that keeps its records itself (the desktop's local
// profile): the leaderboard of total winnings and the nine achievements in win-type order,
// with their texts, icons and the game's way of writing a score.
platform::GamesCatalog GameGamesCatalog();
