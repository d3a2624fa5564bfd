#pragma once
#include <memory>

#include "app/Options.h"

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

    Options _options;
    std::unique_ptr<platform::SettingsStore> _store;
};
