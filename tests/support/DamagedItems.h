#pragma once
// Browser storage items the game could not read, as it leaves them: moved aside whole under
// "<item>.damaged-<stamp>" instead of being thrown away.
#include <string>
#include <vector>

#include "platform/store/ItemStorage.h"

namespace testsupport {

// The names of the copies moved aside from item, in storage's order.
inline std::vector<std::string> DamagedCopies(const platform::ItemStorage& storage, const std::string& item) {
    std::vector<std::string> out;
    for (const auto& name : storage.Names())
        if (name.rfind(item + ".damaged-", 0) == 0) out.push_back(name);
    return out;
}

}  // namespace testsupport
