#pragma once

namespace platform {

// Start-up work that the program's first frame does not need waits for that frame, so that it
// neither delays nor competes with it: the application holds such work from its Initialize
// until its main form has first been presented and the message loop has come back from that
// paint. Nothing is held outside that window.
// Holds nest: each HoldDeferredWork is ended by one ReleaseDeferredWork. Any thread.
void HoldDeferredWork();
void ReleaseDeferredWork();

// One piece of deferred work, waited for on the worker thread that does it.
class DeferredStart {
public:
    // Returns true once the work may run (nothing is held, or Now was called), false when
    // Abandon came first. Worker thread.
    bool Wait();
    // The work is needed at once: Wait returns true whatever is held. Any thread.
    void Now();
    // The work is no longer wanted: a Wait still waiting returns false. Any thread.
    void Abandon();

private:
    bool now_ = false;  // both under the module's lock
    bool abandoned_ = false;
};

}  // namespace platform
