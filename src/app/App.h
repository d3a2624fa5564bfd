#pragma once
#include <memory>

#include "platform/store/DesktopSaveLock.h"
#include "app/DesktopServices.h"
#include "app/Options.h"
#include "app/Script.h"
#include "platform/clock/Clock.h"
#include "platform/desktop/DesktopSettings.h"
#include "platform/desktop/LogFile.h"

#include "engine/Display.h"
namespace platform { class SettingsStore; }

// The program's run: the data folder's lock and the store, the desktop services, the display
// and the game, played frame by frame (AppLoop) with the script's hooks (ScriptHooks).
class App {
public:
    explicit App(Options options);
    ~App();
    // Returns the process exit status.
    int Run();

private:
    int DumpStore();
    int Backup();
    int Play();
    void OpenStore();
    // Loads --script, if any, before anything is opened; false (with a line on stderr) when
    // it is not a script that can be played.
    bool LoadScript();
    bool FindResources();
    // The window, or the headless target; false (with a line on stderr) when a window was
    // asked for and none can be shown.
    bool OpenDisplay();
    // A window's log goes to the state folder's log file too.
    void OpenLogFile();
    // The window's full-screen choice and size, for the next start.
    void SaveDesktopSettings();
    // A remembered size larger than every screen is not opened at (nor kept).
    void ForgetWindowSizeBeyondTheScreen(engine::PixelSize byDefault);

    platform::DesktopSaveLock _lock;
    bool _storeInMemory = false;  // no database could be opened: nothing is saved
    Script _script;

    Options _options;
    std::unique_ptr<platform::SettingsStore> _store;
    platform::SystemClock _systemClock;
    std::unique_ptr<DesktopServices> _services;
    std::unique_ptr<engine::Display> _display;
    platform::LogFile _logFile;
    bool _logSinkSet = false;  // the log goes to _logFile too, until this ends
    std::filesystem::path _desktopSettingsFile;
    platform::DesktopSettings _desktopSettings;
};
