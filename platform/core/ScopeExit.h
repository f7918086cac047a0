#pragma once
#include <utility>

namespace platform {

// Runs fn when the scope ends, by return or by exception: ScopeExit reset([&] { busy = false; });
// fn must not throw.
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F fn) : fn_(std::move(fn)) {}
    ~ScopeExit() { fn_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F fn_;
};

}  // namespace platform
