/*
 * Builds a new catalog on every call. The ids come from the build settings through GPGSIds, while
 * the titles, descriptions and icon paths are written out here. Two achievements share
 * Images/item_3, so an icon path does not identify an achievement; its id does.
 */
#include "game/services/GamesCatalog.h"

#include "game/Utilities.h"
#include "game/services/GPGSIds.h"

platform::GamesCatalog GameGamesCatalog() {
    platform::GamesCatalog catalog;
    catalog.leaderboard = {GPGSIds::leaderboard_total_winnings, "TOTAL WINNINGS"};
    // Win types 1 … 9, in the order of Game::achievementID; the icon is the symbol the
    // combination needs.
    catalog.achievements = {
        {GPGSIds::achievement_triple_diamond, "Triple Diamond", "Three triple diamonds on a line", "Images/item_1"},
        {GPGSIds::achievement_any_diamond, "Any Diamond", "Three wild diamonds of any kind on a line", "Images/item_2"},
        {GPGSIds::achievement_red_seven, "Red Seven", "Three red sevens on a line, wilds included", "Images/item_3"},
        {GPGSIds::achievement_purple_seven, "Purple Seven", "Three purple sevens on a line, wilds included",
         "Images/item_4"},
        {GPGSIds::achievement_any_seven, "Any Seven", "Red and purple sevens together on a line", "Images/item_3"},
        {GPGSIds::achievement_triple_bar, "Triple Bar", "Three triple bars on a line, wilds included", "Images/item_5"},
        {GPGSIds::achievement_double_bar, "Double Bar", "Three double bars on a line, wilds included", "Images/item_6"},
        {GPGSIds::achievement_single_bar, "Single Bar", "Three single bars on a line, wilds included", "Images/item_7"},
        {GPGSIds::achievement_cherry, "Cherry", "Three cherries on a line, wilds included", "Images/item_8"},
    };
    // The lambda captures nothing, so it stays valid after this function returns and in copies of
    // the catalog. The digits are grouped when a score is formatted, not when the catalog is
    // built.
    catalog.formatScore = [](int64_t score) { return Utilities::GroupDigits(score); };
    return catalog;
}
