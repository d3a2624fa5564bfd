#pragma once
// The browser's localStorage as the game's item storage (browser build only). Every call is
// synchronous: a Set has reached the browser's storage when it returns, so a tab closed or
// crashed in the next frame keeps it. A full quota answers Full; a storage the browser
// refuses (blocked cookies and site data, an opaque origin) answers Unavailable.
#include "platform/store/ItemStorage.h"

namespace platform {

class WebItemStorage final : public ItemStorage {
public:
    Read Get(const std::string& name) const override;
    Result Set(const std::string& name, const std::string& text, std::string& why) override;
    Result Copy(const std::string& from, const std::string& to, std::string& why) override;
    std::vector<std::string> Names() const override;
};

}  // namespace platform
