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

// "OPTIONS" in the title face, outlined in yellow.
void AddTitle(engine::Element& panel) {
    auto title =
        UI::CreateLabel("Title", Game::TITLE_FONT, "OPTIONS", 65, Color{196 / 255.f, 48 / 255.f, 0, 1}, {400, 140});
    title->label->outline = engine::Outline{Color{1, 1, 0, 0.7f}, {2, -2}};
    UI::Attach(title, &panel, {0, 330});
}

void AddVersion(engine::Element& panel) {
    auto version = UI::CreateLabel("Version", Game::BOLD_FONT, std::string("Ver ") + Game::PROJECT_VERSION, 22,
                                   style::WHITE, {400, 50});
    version->label->outline = engine::Outline{style::TEXT_OUTLINE};
    UI::Attach(version, &panel, {0, -360});
}

}  // namespace

bool Game::IsNotificationPermissionGranted() const {
    return _services.notifications->PermissionStatus() == platform::NotificationService::Permission::Allowed;
}

void Game::ShowSetting() {
    PlaySound(_sounds.buttonSound, 0);
    auto popup = popups::Popup::Open(_views.coverView.Get(), PopupFrame(), {540, 800}, "SettingBG", names::POPUP_PANEL);
    auto* panel = popup.panel();
    if (!popup.overlay() || !panel) return;
    popup.AddLoadingLabel({0, 0});
    AddSettingsClose(popup);
    AddTitle(*panel);
    AddSoundSwitch(*panel);
    CaptionedButton(panel, "AchievementButton", "Images/bt_green", {480, 80}, {0, 140}, [this] { OnAchievement(); },
                    "AchievementLabel", "ACHIEVEMENTS", 35, {400, 80});
    CaptionedButton(panel, "LeaderboardButton", "Images/bt_green", {480, 80}, {0, 40}, [this] { OnLeaderBoard(); },
                    "LeaderboardLabel", "LEADERBOARD", 35, {400, 80});
    AddStoreLinks(*panel);
    AddVersion(*panel);
    AddPrivacyAndNotifications(*panel);
}

// Closing takes the panel at once and always asks for a full-screen ad; after it the
// overlay goes and, now and then, the review prompt comes.
void Game::AddSettingsClose(popups::Popup popup) {
    auto* close = popup.AddCloseButton(
        [this, popup] {
            PlaySound(_sounds.buttonSound, 0);
            if (auto* p = popup.panel()) p->Destroy();
            ShowInterstitial([this, popup] {
                popup.Close();
                ShowReview(ReviewPromptRule::SettingsClosed(_machine.random(), _machine, isReview));
            });
        },
        {270, 400});
    if (close) close->SetName("Close");
}

// The sound switch: green "SOUND ON" or grey "SOUND OFF" in pale yellow; switched, it is
// stored at once, and switched off it also stops the reels' sound.
void Game::AddSoundSwitch(engine::Element& panel) {
    auto* sound = CaptionedButton(&panel, "Sound Button", SoundPicture(isSound), {480, 80}, {0, 240}, nullptr,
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
        PlaySound(_sounds.buttonSound, 0);  // heard only when sound has just been switched on
        if (!isSound && _sounds.reelSource) _sounds.reelSource->Stop();
    };
}

// The publisher's other games, the invitation to review (it shares the more-games caption's
// name) and the review's own button.
void Game::AddStoreLinks(engine::Element& panel) {
    CaptionedButton(&panel, "MoreGamesButton", "Images/bt_blue", {480, 80}, {0, -60},
                    [this] {
                        PlaySound(_sounds.buttonSound, 0);
                        OpenStorePage(DEVELOPER_URL, _developerWebUrl);
                    },
                    "MoreGamesLabel", "★★ MORE GAMES ★★", 35, {400, 80});
    auto invitation = UI::CreateLabel("MoreGamesLabel", COMMON_FONT,
                                      std::string("Do you like '") + PROJECT_NAME +
                                          "'? Please write a review!\n<size=45><color=#ffff00ff>★★★★★</color></size>",
                                      30, style::WHITE, {500, 200}, Anchor::MiddleCenter, 0.9f);
    invitation->label->outline = engine::Outline{style::TEXT_OUTLINE};
    UI::Attach(invitation, &panel, {0, -200});
    CaptionedButton(&panel, "ReviewButton", "Images/bt_blue", {480, 80}, {0, -300},
                    [this] {
                        PlaySound(_sounds.buttonSound, 0);
                        OpenStorePage(REVIEW_URL, _reviewWebUrl);  // isReview stays: only the prompt's answer sets it
                    },
                    "ReviewLabel", "WRITE A REVIEW", 35, {400, 80});
}

// The bottom row, decided once, when the popup is built: the ad-privacy options where the
// ad service asks for them (never without one), and the way to the notification settings
// while reminders are not allowed.
void Game::AddPrivacyAndNotifications(engine::Element& panel) {
    if (IsPrivacyOptionRequired())
        CaptionedButton(&panel, "Privacy Options", "Images/bt_gray", {240, 60}, {-145, -440},
                        [this] {
                            PlaySound(_sounds.buttonSound, 0);
                            ShowPrivacyOptionsForm();
                        },
                        "Privacy Options", "PRIVACY OPTIONS", 24, {240, 60}, {0, 3});
    if (!IsNotificationPermissionGranted())
        CaptionedButton(&panel, "Notifications", "Images/bt_gray", {240, 60}, {145, -440},
                        [this] {
                            PlaySound(_sounds.buttonSound, 0);
                            Utilities::OpenNotificationSettings(*_services.device);
                        },
                        "Notifications", "NOTIFICATIONS", 24, {240, 60}, {0, 3});
}
