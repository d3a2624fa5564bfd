// Every test program, and every game it starts, keeps its XDG folders (data, cache, config,
// state) in a temporary folder of its own: no test reads or writes the user's home.
#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"

namespace {

struct TestHome {
    testsupport::TempDir dir;
    TestHome() {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            const std::filesystem::path folder = dir.path() / name;
            std::filesystem::create_directories(folder);
            setenv(name, folder.c_str(), 1);
        }
    }
};

const TestHome testHome;

}  // namespace
