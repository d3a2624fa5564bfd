#pragma once

// Names of the elements that scripts, tests and the app find by name. The tree is the
// truth of what is on screen; these are the handles into it that must not drift.
namespace names {

// The view containers, drawn in this order, and the services' layer above them.
inline constexpr const char* GAME_VIEW = "GameView";
inline constexpr const char* FREE_VIEW = "FreeView";
inline constexpr const char* COVER_VIEW = "CoverView";
inline constexpr const char* SERVICE_VIEW = "ServiceView";

// The main screen's buttons.
inline constexpr const char* SPIN_BUTTON = "Spin Button";
inline constexpr const char* BET_BUTTON = "Bet Button";
inline constexpr const char* PAYLINE_BUTTON = "Payline Button";
inline constexpr const char* LEADERBOARD_BUTTON = "Leaderboard Button";
inline constexpr const char* FREE_CREDIT_BUTTON = "FreeCredit Button";
inline constexpr const char* SETTING_BUTTON = "SettingButton";

// The main screen's counters.
inline constexpr const char* CREDIT_NUMBER = "CreditNumber";

// The notice over the information board when the balance can't pay the stake.
inline constexpr const char* STAKE_NOTICE = "StakeNotice";

// Popups.
inline constexpr const char* POPUP_OVERLAY = "AlertBG";
inline constexpr const char* POPUP_PANEL = "Popup";
inline constexpr const char* CLOSE_BUTTON = "Close Button";
inline constexpr const char* START_BUTTON = "Start Button";

}  // namespace names
