#pragma once
#include <memory>

#include "platform/backend/Backend.h"

namespace platform::qt {

// The real backend over Qt 6 widgets: one top-level QWidget per form presenting the form's
// surface, QMessageBox for message boxes, QTimer for window timers, queued invocations on the
// application object for posted calls. The QApplication is created on first need, on the UI
// thread (the thread that constructs the backend); it lives until the backend is destroyed, so
// the backend must outlive every form.
class QtBackend : public Backend {
public:
    QtBackend();
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    // Connects to the desktop now, if not yet done. False when no display is named: the window
    // system in use needs one (QT_QPA_PLATFORM unset, xcb or wayland) and neither DISPLAY nor
    // WAYLAND_DISPLAY is set. A display that is named but cannot be reached leaves the window
    // library unable to go on: the process then ends at once with status 1, after the line
    // "<program>: " + consts::SNoDisplay on standard error. Any other first use of the desktop
    // connects the same way and ends the process likewise when it finds no display.
    bool OpenDisplay();

    std::unique_ptr<HostWindow> CreateHostWindow(HostWindowClient& client) override;
    // Buttons are labelled はい / いいえ / OK / キャンセル; Enter and Escape answer the default button.
    BoxAnswer MessageBox(const MessageBoxRequest& request) override;
    int ScreenBitsPerPixel() override;
    void ProcessMessages() override;
    void Run() override;
    void PostQuit() override;
    void Post(std::function<void()> fn) override;
    bool IsUiThread() const override;
    int SetTimer(unsigned intervalMs, std::function<void()> onTick) override;
    void KillTimer(int id) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::qt
