#pragma once
#include <memory>

#include "app/DataFolderLock.h"
#include "app/Options.h"
#include "app/Script.h"

namespace platform { class SettingsStore; }

// Wires the store, clock, generator, frame loop and game together and runs frames.
class App {
public:
    explicit App(Options options);
    ~App();
    // Returns the process exit status.
    int Run();

private:
    int DumpStore();
    int Play();
    void OpenStore();
    // Loads --script, if any, before anything is opened; false (with a line on stderr) when
    // it is not a script that can be played.
    bool LoadScript();

    DataFolderLock _lock;
    bool _storeInMemory = false;  // no database could be opened: nothing is saved
    Script _script;

    Options _options;
    std::unique_ptr<platform::SettingsStore> _store;
};
