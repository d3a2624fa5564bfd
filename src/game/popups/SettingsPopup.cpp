// The settings popup: sound, the games service's screens, the store links, the version and,
// when needed, the ad-privacy options and the way to the notification settings. Closing it
// always asks for a full-screen ad and then, now and then, for a review.
#include "game/ElementNames.h"
#include "game/Game.h"
#include "game/PromptRules.h"
#include "game/Style.h"
#include "game/Utilities.h"
#include "game/popups/Popup.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"
#include "game/widgets/UI.h"

using engine::Anchor;
using engine::Color;
using engine::Vec2;

namespace {

constexpr Color LOADING_YELLOW{1, 1, 0.5f, 1};
constexpr Color SOUND_OFF_YELLOW{1, 1, 0.7f, 1};

const char* SoundPicture(bool on) { return on ? "Images/bt_green" : "Images/bt_gray"; }

// A button of the popup with its caption: bold, white, outlined, centred.
engine::Element* CaptionedButton(engine::Element* panel, const char* name, const char* picture, Vec2 size,
                                 Vec2 position, std::function<void()> press, const char* labelName,
                                 const std::string& caption, int captionSize, Vec2 captionBox,
                                 Vec2 captionPosition = {0, 0}) {
    auto* button = UI::Attach(UI::CreateButton(name, picture, size, style::WHITE, std::move(press)), panel, position);
    auto label = UI::CreateLabel(labelName, Game::BOLD_FONT, caption, captionSize, style::WHITE, captionBox);
    label->label->outline = engine::Outline{style::TEXT_OUTLINE};
    UI::Attach(label, button, captionPosition);
    return button;
}

}  // namespace

bool Game::IsNotificationPermissionGranted() const {
    return _services.notifications->PermissionStatus() == platform::NotificationService::Permission::Allowed;
}

void Game::ShowSetting() {
    // 1. the press
    PlaySound(buttonSound, 0);
    // 2, 4. the overlay and the panel
    auto popup = popups::Popup::Open(coverView.Get(), PopupFrame(), {540, 800}, "SettingBG", names::POPUP_PANEL);
    auto* bg = popup.overlay();
    auto* panel = popup.panel();
    if (!bg || !panel) return;
    // 3. "LOADING..." under the panel, at the overlay's centre
    auto* loading =
        UI::Attach(UI::CreateLabel("Loading", COMMON_FONT, "LOADING...", 50, LOADING_YELLOW, {640, 100}), bg, {0, 0});
    loading->SetSiblingIndex(0);

    // 5. close: the full-screen ad, then the review decision
    if (auto* close = popup.AddCloseButton(
            [this, popup] {
                PlaySound(buttonSound, 0);
                if (auto* p = popup.panel()) p->Destroy();
                ShowInterstitial([this, popup] {
                    popup.Close();
                    ShowReview(ReviewPromptRule::SettingsClosed(_machine.random(), _machine, isReview));
                });
            },
            {270, 400}))
        close->SetName("Close");

    // 6. title
    auto title = UI::CreateLabel("Title", TITLE_FONT, "OPTIONS", 65, Color{196 / 255.f, 48 / 255.f, 0, 1}, {400, 140});
    title->label->outline = engine::Outline{Color{1, 1, 0, 0.7f}, {2, -2}};
    UI::Attach(title, panel, {0, 330});

    // 7. sound switch
    auto* sound = CaptionedButton(panel, "Sound Button", SoundPicture(isSound), {480, 80}, {0, 240}, nullptr,
                                  "SoundLabel", isSound ? "SOUND ON" : "SOUND OFF", 35, {400, 80});
    engine::ElementRef soundButton = sound->Self();
    engine::ElementRef soundLabel = sound->children().back();
    if (!isSound) soundLabel->label->color = SOUND_OFF_YELLOW;
    sound->button->onClick = [this, soundButton, soundLabel] {
        isSound = !isSound;
        if (auto* b = soundButton.Get(); b && b->image) b->image->picture = SoundPicture(isSound);
        if (auto* l = soundLabel.Get(); l && l->label) {
            l->label->text = isSound ? "SOUND ON" : "SOUND OFF";
            l->label->color = isSound ? style::WHITE : SOUND_OFF_YELLOW;
        }
        SecurityPlayerPrefs::SetString(keys::IS_SOUND, Utilities::BoolText(isSound));
        PlaySound(buttonSound, 0);  // heard only when sound has just been switched on
        if (!isSound && reelSource) reelSource->Stop();
    };

    // 8–10, 12. the games service's screens and the store links
    CaptionedButton(panel, "AchievementButton", "Images/bt_green", {480, 80}, {0, 140}, [this] { OnAchievement(); },
                    "AchievementLabel", "ACHIEVEMENTS", 35, {400, 80});
    CaptionedButton(panel, "LeaderboardButton", "Images/bt_green", {480, 80}, {0, 40}, [this] { OnLeaderBoard(); },
                    "LeaderboardLabel", "LEADERBOARD", 35, {400, 80});
    CaptionedButton(panel, "MoreGamesButton", "Images/bt_blue", {480, 80}, {0, -60},
                    [this] {
                        PlaySound(buttonSound, 0);
                        OpenStorePage(DEVELOPER_URL, DEVELOPER_WEB_URL);
                    },
                    "MoreGamesLabel", "★★ MORE GAMES ★★", 35, {400, 80});
    // 11. the review invitation (it shares the more-games caption's name)
    auto invitation = UI::CreateLabel("MoreGamesLabel", COMMON_FONT,
                                      std::string("Do you like '") + PROJECT_NAME +
                                          "'? Please write a review!\n<size=45><color=#ffff00ff>★★★★★</color></size>",
                                      30, style::WHITE, {500, 200}, Anchor::MiddleCenter, 0.9f);
    invitation->label->outline = engine::Outline{style::TEXT_OUTLINE};
    UI::Attach(invitation, panel, {0, -200});
    CaptionedButton(panel, "ReviewButton", "Images/bt_blue", {480, 80}, {0, -300},
                    [this] {
                        PlaySound(buttonSound, 0);
                        OpenStorePage(REVIEW_URL, REVIEW_WEB_URL);  // isReview stays: only the prompt's answer sets it
                    },
                    "ReviewLabel", "WRITE A REVIEW", 35, {400, 80});

    // 13. version
    auto version = UI::CreateLabel("Version", BOLD_FONT, std::string("Ver ") + PROJECT_VERSION, 20, style::WHITE,
                                   {400, 50});
    version->label->outline = engine::Outline{style::TEXT_OUTLINE};
    UI::Attach(version, panel, {0, -360});

    // 14, 15. the bottom row, decided once, when the popup is built
    // IsPrivacyOptionRequired answers false when there is no ad service.
    if (IsPrivacyOptionRequired())
        CaptionedButton(panel, "Privacy Options", "Images/bt_gray", {240, 60}, {-145, -440},
                        [this] {
                            PlaySound(buttonSound, 0);
                            ShowPrivacyOptionsForm();
                        },
                        "Privacy Options", "PRIVACY OPTIONS", 24, {240, 60}, {0, 3});
    if (!IsNotificationPermissionGranted())
        CaptionedButton(panel, "Notifications", "Images/bt_gray", {240, 60}, {145, -440},
                        [this] {
                            PlaySound(buttonSound, 0);
                            Utilities::OpenNotificationSettings(*_services.device);
                        },
                        "Notifications", "NOTIFICATIONS", 24, {240, 60}, {0, 3});
}
