/*
 * Builds the sign-in dialog, the leaderboard and the achievements list as element trees and hands
 * each root back unattached, so the caller puts it on a layer and destroys it. Each builder lets
 * Screen make the overlay and its panel, then fills the panel through Add with elements from the
 * small helpers above the builders. Positions count from the centre of the parent with y upwards.
 * The callbacks are only stored in buttons here: a tap closes a screen only if the callback does
 * so.
 */
#include "platform/games/GamesScreens.h"

namespace platform::games_screens {

using engine::Anchor;
using engine::Color;
using engine::Element;
using engine::ElementPtr;
using engine::Vec2;

namespace {

// The service's own look, set apart from the game's: flat dark panels, one green accent.
constexpr const char* FONT = "Fonts/Exo2-Bold";
constexpr const char* HEAVY_FONT = "Fonts/Exo2-ExtraBold";
constexpr Color SHADE{0, 0, 0, 0.6f};
constexpr Color PANEL{0.11f, 0.13f, 0.16f, 1};
constexpr Color ROW{0.17f, 0.2f, 0.24f, 1};
constexpr Color ACCENT{0.2f, 0.66f, 0.34f, 1};
constexpr Color MUTED_BUTTON{0.3f, 0.33f, 0.38f, 1};
constexpr Color TEXT{1, 1, 1, 1};
constexpr Color SOFT_TEXT{0.72f, 0.76f, 0.8f, 1};
constexpr float DIMMED = 0.35f;  // alpha of what a locked achievement shows

// The parent keeps the child alive once it is attached, so callers may pass a temporary and go on
// using the plain pointer for as long as the tree stands.
Element* Add(Element* parent, const ElementPtr& child, Vec2 position) {
    parent->AddChild(child);
    child->position = position;
    return child.get();
}

ElementPtr Rect(const std::string& name, Vec2 size, Color color, bool takesTaps = false) {
    auto e = Element::Create(name);
    auto& image = e->image.emplace();
    image.size = size;
    image.color = color;
    image.raycastTarget = takesTaps;
    return e;
}

ElementPtr Picture(const std::string& name, const std::string& picture, Vec2 size, Color color) {
    auto e = Rect(name, size, color);
    e->image->picture = picture;
    return e;
}

// The given size is the upper end of the fit: the 64 of a score can shrink down to 10 to stay
// inside its box.
ElementPtr Text(const std::string& name, const std::string& text, const char* font, int size, Color color, Vec2 box,
                Anchor anchor = Anchor::MiddleCenter) {
    auto e = Element::Create(name);
    auto& label = e->label.emplace();
    label.font = font;
    label.text = text;
    label.fontSize = size;
    label.bestFit = true;  // a long name shrinks into its box rather than spilling over
    label.bestFitMin = 10;
    label.bestFitMax = size;
    label.color = color;
    label.size = box;
    label.anchor = anchor;
    return e;
}

ElementPtr TextButton(const std::string& name, const std::string& text, Vec2 size, Color color,
                      std::function<void()> onClick) {
    auto e = Rect(name, size, color, true);
    e->button.emplace().onClick = std::move(onClick);
    // The label fills the whole button and is named after it, so "GamesClose" holds "GamesClose
    // Label".
    Add(e.get(), Text(name + " Label", text, HEAVY_FONT, 28, TEXT, size), {0, 0});
    return e;
}

// The dimmed overlay that takes every tap, with the panel centred on it.
ElementPtr Screen(const std::string& name, Vec2 screenSize, Vec2 panelSize, Element*& panel) {
    // panel points into the returned overlay and owns nothing, so it is good only while that root
    // lives.
    auto overlay = Rect(name, screenSize, SHADE, true);
    panel = Add(overlay.get(), Rect(name + " Panel", panelSize, PANEL, true), {0, 0});
    return overlay;
}

// With a panel 560 wide the two centred texts are 400 wide and end at x 200, which is where the 64
// wide close button, centred at 232, begins. Changing the 160, the 48 or the button's size can
// make them overlap.
void AddHeader(Element* panel, Vec2 panelSize, const std::string& kicker, const std::string& title,
               std::function<void()> onClose) {
    const float top = panelSize.y / 2;
    Add(panel, Rect("Header Bar", {panelSize.x, 6}, ACCENT), {0, top - 3});
    Add(panel, Text("Header Kicker", kicker, FONT, 22, SOFT_TEXT, {panelSize.x - 160, 30}), {0, top - 40});
    Add(panel, Text("Header Title", title, HEAVY_FONT, 40, TEXT, {panelSize.x - 160, 50}), {0, top - 82});
    Add(panel, TextButton(CLOSE_BUTTON, "X", {64, 64}, MUTED_BUTTON, std::move(onClose)),
        {panelSize.x / 2 - 48, top - 52})
        ->button->isBack = true;  // the back key closes the screen as this button does
}

}  // namespace

ElementPtr SignInDialog(Vec2 screenSize, const std::string& playerName, std::function<void()> onSignIn,
                        std::function<void()> onCancel) {
    const Vec2 size{520, 400};
    Element* panel = nullptr;
    auto root = Screen(SIGN_IN, screenSize, size, panel);
    Add(panel, Rect("Header Bar", {size.x, 6}, ACCENT), {0, size.y / 2 - 3});
    Add(panel, Text("GamesSignIn Title", "GAMES PROFILE", HEAVY_FONT, 34, TEXT, {460, 50}), {0, 140});
    Add(panel, Text("GamesSignIn Prompt", "Sign in on this device as", FONT, 22, SOFT_TEXT, {460, 34}), {0, 80});
    Add(panel, Text("GamesSignIn Player", playerName, HEAVY_FONT, 40, ACCENT, {460, 56}), {0, 30});
    Add(panel, Text("GamesSignIn Note", "Scores and achievements stay on this device.", FONT, 22, SOFT_TEXT, {460, 56}),
        {0, -30});
    // This dialog has no close button in a header, so the back key is tied to CANCEL and counts as
    // declining.
    Add(panel, TextButton(CANCEL_BUTTON, "CANCEL", {210, 76}, MUTED_BUTTON, std::move(onCancel)), {-120, -120})
        ->button->isBack = true;
    Add(panel, TextButton(SIGN_IN_BUTTON, "SIGN IN", {210, 76}, ACCENT, std::move(onSignIn)), {120, -120});
    return root;
}

ElementPtr LeaderboardScreen(Vec2 screenSize, const LeaderboardView& view, std::function<void()> onClose) {
    const Vec2 size{560, 480};
    Element* panel = nullptr;
    auto root = Screen(LEADERBOARD, screenSize, size, panel);
    AddHeader(panel, size, "LEADERBOARD", view.title, std::move(onClose));

    Element* row = Add(panel, Rect("Leaderboard Row", {500, 280}, ROW), {0, -70});
    Add(row, Text("Leaderboard Player Label", "YOUR BEST", FONT, 22, SOFT_TEXT, {460, 30}), {0, 105});
    Add(row, Text("Leaderboard Player", view.playerName, HEAVY_FONT, 30, TEXT, {460, 44}), {0, 65});
    // An empty score is the only sign of no score: it picks the smaller grey text and leaves out
    // the date, so reachedAt matters only next to a score.
    const bool scored = !view.score.empty();
    Add(row, Text("Leaderboard Score", scored ? view.score : "No score yet", HEAVY_FONT, scored ? 64 : 36,
                  scored ? ACCENT : SOFT_TEXT, {460, 90}),
        {0, -15});
    if (scored)
        Add(row, Text("Leaderboard Date", "reached " + view.reachedAt, FONT, 22, SOFT_TEXT, {460, 34}), {0, -95});
    return root;
}

ElementPtr AchievementsScreen(Vec2 screenSize, const std::vector<AchievementRow>& rows, std::function<void()> onClose) {
    // A row holds the name over a description of two lines.
    constexpr float ROW_HEIGHT = 94, ROW_STEP = 100;
    // The height grows with the list: five rows make 700, of which the top 150 hold the header.
    // The first row then centres at 350 - 150 - 47 = 153 and the fifth at -247, which leaves 56
    // free above the bottom edge.
    const Vec2 size{600, 200 + ROW_STEP * float(rows.size())};
    Element* panel = nullptr;
    auto root = Screen(ACHIEVEMENTS, screenSize, size, panel);
    size_t unlocked = 0;
    // Counted by the same test that opens a row below, so the header and the rows agree.
    for (const auto& r : rows) unlocked += r.unlockedAt.empty() ? 0 : 1;
    AddHeader(panel, size, std::to_string(unlocked) + " OF " + std::to_string(rows.size()) + " UNLOCKED", "ACHIEVEMENTS",
              std::move(onClose));

    float y = size.y / 2 - 150 - ROW_HEIGHT / 2;
    for (size_t i = 0; i < rows.size(); ++i, y -= ROW_STEP) {
        const AchievementRow& a = rows[i];
        const bool open = !a.unlockedAt.empty();
        const std::string name = "Achievement " + std::to_string(i + 1);
        // Only alpha is scaled, so a locked row keeps its hues and lets the panel show through; an
        // alpha of 1 becomes 0.35.
        auto dim = [open](Color c) { return open ? c : Color{c.r, c.g, c.b, c.a * DIMMED}; };
        Element* row = Add(panel, Rect(name, {560, ROW_HEIGHT}, dim(ROW)), {0, y});
        if (!a.picture.empty()) Add(row, Picture(name + " Icon", a.picture, {106, 60}, dim(TEXT)), {-213, 0});
        Add(row, Text(name + " Name", a.name, HEAVY_FONT, 26, dim(TEXT), {280, 32}, Anchor::MiddleLeft), {-5, 26});
        Add(row, Text(name + " Description", a.description, FONT, 22, dim(SOFT_TEXT), {280, 56}, Anchor::MiddleLeft),
            {-5, -17});
        Add(row, Text(name + " Date", open ? a.unlockedAt : "LOCKED", FONT, 22, open ? ACCENT : dim(SOFT_TEXT),
                      {120, 30}, Anchor::MiddleRight),
            {205, 0});
    }
    return root;
}

}  // namespace platform::games_screens
