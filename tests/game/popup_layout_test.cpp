// Every popup and dialog of the game opened headless, one row each, its tree checked against
// its layout: every element by name, with its position, size and text, and nothing more.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PopupFakes.h"
#include "ReadableText.h"
#include "SpinFixture.h"
#include "game/widgets/UI.h"

namespace {

// Works as a marker only in a size's x, which is all the test looks at: {NATURAL, NATURAL} has the
// image compared with its picture's own size, and the y is not read.
constexpr float NATURAL = -1;  // the picture's own size

// One element of a popup's tree. An entry whose text is {} holds no expectation about text, so the
// test does not ask for a label there, while an empty string would demand a label that is empty.
struct Expected {
    std::string path;  // below the overlay; "" is the overlay itself
    engine::Vec2 position;
    engine::Vec2 size;  // of the image, else of the label's box
    std::optional<std::string> text;
};

// view and overlay are joined with a slash into one path from the root, so view may itself be a
// path: the stake notice gives "GameView/BG" and is looked up as "GameView/BG/StakeNotice".
struct Row {
    const char* popup;
    const char* view;
    const char* overlay;
    // Runs on a freshly started game, so it must first set whatever machine state the popup's text
    // depends on.
    std::function<void(Game&)> open;
    std::vector<Expected> layout;
    // False for a popup whose many parts have tests of their own (the pay table's pays and
    // paylines): its frame is checked here, not every element.
    bool complete = true;
};

const engine::Vec2 WIN{640, 1136};
// With SAFE_POSITION at {0, 0} and BANNER_HEIGHT at 100 this is 0 + 100 / 2 = 50. The layout test
// asserts both metrics before it compares positions.
const engine::Vec2 CENTRE{0, 50};  // SAFE_POSITION + (0, BANNER_HEIGHT / 2) on the design screen

// Shared by the award and the resumption, whose popups differ in the result text alone. Its six
// entries, overlay included, are also the element count expected of both.
std::vector<Expected> FreeGamesStart(const std::string& text) {
    return {
        {"", {0, 0}, WIN, {}},
        {"Popup", CENTRE, {500, 280}, {}},
        {"Popup/Title", {0, 160}, {NATURAL, NATURAL}, {}},
        {"Popup/ResultLabel", {0, 30}, {500, 200}, text},
        {"Popup/Start Button", {0, -85}, {220, 60}, {}},
        {"Popup/Start Button/StartLabel", {0, 0}, {200, 60}, "START"},
    };
}

// The part that the alert and the review prompt have in common. It has no buttons, so a row must
// append its own or the element count will not match: the alert has 4 + 2 = 6 elements, the review
// prompt 4 + 4 = 8.
std::vector<Expected> DialogBase(const std::string& title, const std::string& body) {
    return {
        {"", {0, 0}, WIN, {}},
        {"Popup", CENTRE, {540, 320}, {}},
        {"Popup/Title", {0, 105}, {500, 100}, title},
        {"Popup/Body", {0, 10}, {500, 200}, body},
    };
}

// Takes the first list by value so it can grow and be returned. The base stays in front, so
// parents are looked up before their children and a missing parent is the one reported.
std::vector<Expected> Concat(std::vector<Expected> a, const std::vector<Expected>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Row>& Rows() {
    // Built once, on the first call, and shared by both tests of this file. It is const, so a test
    // that needs another row has to copy it.
    static const std::vector<Row> rows = {
        {"free-games award", "GameView", "AlertBG", [](Game& g) { g.ShowFreeGamesAward(12); },
         FreeGamesStart("YOU'VE EARNED\n<size=50><color=#ffff00ff>12</color></size>\nFREE GAMES! ENJOY!")},
        {"free-games resumption", "GameView", "AlertBG",
         [](Game& g) {
             // The two numbers differ on purpose of the check: the text must show 7, the first,
             // and would give itself away by showing 12.
             g.machine().SetFreeGames(7, 12);
             g.ShowFreeGamesResume();
         },
         FreeGamesStart("YOU STILL HAVE\n<size=50><color=#ffff00ff>7</color></size>\nFREE GAMES MORE!")},
        {"free-games summary", "GameView", "AlertBG",
         [](Game& g) {
             // Four digits, so that the expected "1,234" also checks the thousands separator.
             g.machine().SetFreeWin(1234);
             g.ShowFreeGamesSummary();
         },
         {
             {"", {0, 0}, WIN, {}},
             {"Popup", CENTRE, {500, 280}, {}},
             {"Popup/Title", {0, 160}, {NATURAL, NATURAL}, {}},
             {"Popup/ResultLabel", {0, 40}, {500, 200}, "FINISHED ALL FREE GAMES!\n YOU'VE EARNED :"},
             {"Popup/Close Button", {270, 190}, {NATURAL, NATURAL}, {}},
             {"Popup/Winnings", {0, -55}, {240, 80}, {}},
             {"Popup/Winnings/Win Number", {0, 5}, {240, 100}, "1,234"},
         }},
        {"free credits", "FreeView", "BG", [](Game& g) { g.OnFreeCredit(); },
         {
             {"", {0, 0}, WIN, {}},
             {"Loading", CENTRE, {640, 100}, "LOADING..."},
             {"Popup", CENTRE, {540, 600}, {}},
             {"Popup/Close", {270, 300}, {NATURAL, NATURAL}, {}},
             {"Popup/Title", {0, 240}, {NATURAL, NATURAL}, {}},
             {"Popup/CreditBG", {0, 150}, {480, 60}, {}},
             {"Popup/CreditBG/CreditShadow", {0, 3}, {440, 60}, "888,888,888"},
             {"Popup/CreditBG/CreditNumber", {0, 3}, {440, 60}, "1,000"},
             {"Popup/CreditBG/CreditLabel", {0, 0}, {440, 60}, "CREDIT"},
             {"Popup/HourlyButton", {0, 50}, {480, 100}, {}},
             {"Popup/HourlyButton/HourlyLabel", {0, 22}, {400, 60}, "HOURLY FREE CREDITS"},
             {"Popup/HourlyButton/HourlyTimer", {0, -12}, {400, 60}, "00:05:00"},
             {"Popup/DailyButton", {0, -70}, {480, 100}, {}},
             {"Popup/DailyButton/DailyLabel", {0, 22}, {400, 60}, "DAILY FREE CREDITS"},
             {"Popup/DailyButton/DailyTimer", {0, -12}, {400, 60}, "01:00:00"},
             {"Popup/RewardAdsButton", {0, -195}, {480, 110}, {}},
             {"Popup/RewardAdsButton/RewardAdsLabel", {0, 0}, {400, 100},
              "WATCH VIDEO &        \n     GET 120 CREDITS"},
         }},
        {"settings", "CoverView", "SettingBG", [](Game& g) { g.ShowSetting(); },
         {
             {"", {0, 0}, WIN, {}},
             {"Loading", {0, 0}, {640, 100}, "LOADING..."},
             {"Popup", CENTRE, {540, 800}, {}},
             {"Popup/Close", {270, 400}, {NATURAL, NATURAL}, {}},
             {"Popup/Title", {0, 330}, {400, 140}, "OPTIONS"},
             {"Popup/Sound Button", {0, 240}, {480, 80}, {}},
             {"Popup/Sound Button/SoundLabel", {0, 0}, {400, 80}, "SOUND ON"},
             {"Popup/AchievementButton", {0, 140}, {480, 80}, {}},
             {"Popup/AchievementButton/AchievementLabel", {0, 0}, {400, 80}, "ACHIEVEMENTS"},
             {"Popup/LeaderboardButton", {0, 40}, {480, 80}, {}},
             {"Popup/LeaderboardButton/LeaderboardLabel", {0, 0}, {400, 80}, "LEADERBOARD"},
             {"Popup/MoreGamesButton", {0, -60}, {480, 80}, {}},
             {"Popup/MoreGamesButton/MoreGamesLabel", {0, 0}, {400, 80}, "★★ MORE GAMES ★★"},
             {"Popup/MoreGamesLabel", {0, -200}, {500, 200},
              "Do you like 'VORTALUX'? Please write a review!\n<size=45><color=#ffff00ff>★★★★★</color></size>"},
             {"Popup/ReviewButton", {0, -300}, {480, 80}, {}},
             {"Popup/ReviewButton/ReviewLabel", {0, 0}, {400, 80}, "WRITE A REVIEW"},
             {"Popup/Version", {0, -360}, {400, 50}, "Ver 1.2.1"},
             // No permission to notify: the way to the notification settings shows.
             {"Popup/Notifications", {145, -440}, {240, 60}, {}},
             {"Popup/Notifications/Notifications", {0, 3}, {240, 60}, "NOTIFICATIONS"},
         }},
        {"alert", "CoverView", "AlertBG",
         [](Game& g) { g.ShowAlert("Not Ready", "Ad is not ready yet. Please try a little later.", "OK"); },
         Concat(DialogBase("Not Ready", "Ad is not ready yet. Please try a little later."),
                {
                    {"Popup/Ok Button", {0, -105}, {220, 60}, {}},
                    {"Popup/Ok Button/Ok", {0, 0}, {200, 60}, "OK"},
                })},
        {"pay table", "CoverView", "Paytable", [](Game& g) { g.ShowPaytable(); },
         {
             {"", {0, 0}, WIN, {}},
             {"Paytable Panel", CENTRE, {600, 1300}, {}},
             {"Paytable Panel/Title", {0, 600}, {420, 70}, "PAY TABLE"},
             {"Paytable Panel/Paytable Bet", {0, 556}, {560, 30}, "PAYS AT 3 CREDITS PER LINE"},
             {"Paytable Panel/Return", {0, -282}, {570, 56},
              "Over the long run this machine returns 77.0 % of the credits played at 3 \u00d7 20 lines."},
             {"Paytable Panel/Wild Mode Return", {0, -380}, {570, 134},
              "In WILD MODE, with fewer wilds drawn again, it returns 84.3 % at 3 \u00d7 20 lines. It runs 7 to "
              "11 spins, started by a spin that leaves less than 10 \u00d7 the bet per line, or by chance: in 5 of "
              "1000 spins under 1,000 credits, 4 under 5,000, else 3."},
             {"Paytable Panel/Paytable Close", {262, 612}, {64, 64}, {}},
         },
         false},
        {"stake notice", "GameView/BG", "StakeNotice",
         [](Game& g) {
             // A spin at 9 on 20 lines costs 9 × 20 = 180, more than the 139 credits held, which
             // is the state the notice speaks of. Bet and lines are set before it opens because
             // its text quotes them.
             g.machine().SetCredit(139);
             g.machine().SetBet(9);
             g.machine().SetLinesPlayed(20);
             g.ShowStakeNotice();
         },
         {
             {"", {0, 145}, {560, 120}, {}},  // over the information board
             {"StakeNotice Text", {0, 0}, {540, 100},
              "A SPIN AT 9 \u00d7 20 LINES NEEDS 180 CREDITS\nA LOWER BET OR FEWER LINES WILL PLAY"},
         }},
        {"review prompt", "CoverView", "ConfirmBG", [](Game& g) { g.ShowReview(true); },
         Concat(DialogBase("REVIEW", "Do you like `VORTALUX'? Please write a review!\n"
                                     "<size=45><color=#ffff00ff>★★★★★</color></size>"),
                {
                    {"Popup/Ok Button", {120, -105}, {220, 60}, {}},
                    {"Popup/Ok Button/Ok", {0, 0}, {200, 60}, "REVIEW NOW"},
                    {"Popup/Cancel Button", {-120, -105}, {220, 60}, {}},
                    {"Popup/Cancel Button/Cancel", {0, 0}, {200, 60}, "LATER"},
                })},
    };
    return rows;
}

// The image comes first: for an element with both an image and a label the image's size is
// compared and the label's box is not. An element with neither gives a default Vec2.
engine::Vec2 SizeOf(const engine::Element& e) {
    if (e.image) return e.image->size;
    if (e.label) return e.label->size;
    return {};
}

// Counts the element itself as well as everything below it, which is why each layout has an entry
// with the path "" for the overlay.
int CountTree(const engine::Element& e) {
    int n = 1;
    for (auto& c : e.children()) n += CountTree(*c);
    return n;
}

}  // namespace

// Each row gets a game of its own, so no popup can leave elements behind for the next. A failed
// ASSERT ends the whole test with the remaining rows unopened, while a failed EXPECT lets the
// other elements and rows be checked.
TEST_F(SpinFixture, EveryPopupMatchesItsLayout) {
    PermissionNotifications denied(platform::NotificationService::Permission::Denied);
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.popup);
        services.notifications = &denied;  // the settings popup shows its notifications button
        StartGame(1);
        // The layouts are written for these two metrics. If either changes, the test stops here
        // with the cause instead of reporting a wrong position for nearly every popup.
        ASSERT_EQ(game->metrics().SAFE_POSITION, (engine::Vec2{0, 0}));
        ASSERT_EQ(game->metrics().BANNER_HEIGHT, 100.0f);
        // No frame is stepped between opening and checking, so a popup must have built its whole
        // tree by the time this returns.
        row.open(*game);
        auto* overlay = host->root()->FindPath(std::string(row.view) + "/" + row.overlay);
        ASSERT_NE(overlay, nullptr);
        for (const Expected& x : row.layout) {
            SCOPED_TRACE(x.path);
            // The empty path is settled here and stands for the overlay; the others are resolved
            // from the overlay down, not from the root.
            auto* e = x.path.empty() ? overlay : overlay->FindPath(x.path);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->position, x.position);
            if (x.size.x == NATURAL) {
                ASSERT_TRUE(e->image);
                EXPECT_EQ(e->image->size, UI::NaturalSize(e->image->picture));
                // A picture of no size would still equal its own natural size, so the comparison
                // above could pass on nothing.
                EXPECT_GT(e->image->size.x, 0);
            } else {
                EXPECT_EQ(SizeOf(*e), x.size);
            }
            if (x.text) {
                ASSERT_TRUE(e->label);
                EXPECT_EQ(e->label->text, *x.text);
            }
        }
        // Every listed path was found above, so an equal count leaves no room for an unlisted
        // element. This holds only while the paths of a layout are distinct: a path listed twice
        // would hide one extra element.
        if (row.complete) {
            EXPECT_EQ(CountTree(*overlay), int(row.layout.size())) << "elements beyond the layout";
        }
        // Ends this row's game before the next StartGame.
        host.reset();
    }
}

// Every text the game shows reads at 12 CSS pixels or more on a phone 360 CSS pixels wide
// (1080 × 2400 at a pixel ratio of 3): the main screen and each popup open in turn, at the
// size each text is drawn (a text shrunk into its box counts at its shrunk size).
TEST_F(SpinFixture, EveryTextIsAtLeastTwelveCssPixelsHighOnA360PixelPhone) {
    // kSmallest is in CSS pixels, and kPixelRatio is screen pixels per CSS pixel: 1080 / 3 = 360
    // wide, 2400 / 3 = 800 high.
    constexpr float kPixelRatio = 3, kSmallest = 12;
    // Replaces the fixture's screen before any game of this test starts. The last value follows
    // the pixel ratio: 160 × 3 = 480.
    screen = ScreenInfo{1080, 2400, 0, 0, 1080, 2400, 160 * kPixelRatio};
    PermissionNotifications denied(platform::NotificationService::Permission::Denied);
    // A copy, as the row added next must not reach the shared list.
    auto rows = Rows();
    // Opens nothing, so the game is measured as it starts. This test reads only popup and open;
    // the view, the overlay and the empty layout are not used.
    rows.insert(rows.begin(), Row{"the main screen", "GameView", "BG", [](Game&) {}, {}, false});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.popup);
        services.notifications = &denied;
        StartGame(1);
        row.open(*game);
        host->Step();
        // Measures from the root, so the texts of the screens under an open popup are checked with
        // it. Units per screen pixel times screen pixels per CSS pixel gives units per CSS pixel,
        // the scale in which 12 is meant.
        testsupport::ExpectTextsAtLeast(*host->root(), kSmallest, game->metrics().unitsPerPixel * kPixelRatio,
                                        kPixelRatio);
        host.reset();
    }
}
