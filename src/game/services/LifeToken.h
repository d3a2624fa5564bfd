#pragma once
#include <memory>
#include <utility>

// Handlers handed to an ad service may be called after the component that gave them has gone
// (a load that completes after its popup closed). A component keeps one LifeToken; a handler
// wrapped by Guard does nothing once the token's owner is destroyed.
class LifeToken {
public:
    template <class F>
    auto Guard(F f) const {
        return [alive = std::weak_ptr<const int>(_alive), f = std::move(f)](auto&&... args) {
            if (alive.lock()) f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
