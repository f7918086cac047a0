#pragma once
// Backends installed for a scope: the one before comes back when the scope ends, also when an
// assertion ends a test early. Tests and benchmarks install theirs with these.
#include <utility>

#include "platform/backend/Audio.h"
#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/forms/Forms.h"

namespace testsupport {

// A backend that is the installed one for as long as it lives.
template <class B = platform::headless::HeadlessBackend>
class Installed : public B {
public:
    template <class... Args>
    explicit Installed(Args&&... args) : B(std::forward<Args>(args)...), previous_(platform::SetBackend(this)) {}
    ~Installed() override { platform::SetBackend(previous_); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    platform::Backend* previous_;
};

// An audio backend of kind A, the installed one for as long as this lives.
template <class A>
class InstalledAudio {
public:
    InstalledAudio() : previous_(platform::SetAudioBackend(&audio_)) {}
    ~InstalledAudio() { platform::SetAudioBackend(previous_); }
    InstalledAudio(const InstalledAudio&) = delete;
    InstalledAudio& operator=(const InstalledAudio&) = delete;
    A& operator*() { return audio_; }

private:
    A audio_;
    platform::AudioBackend* previous_;
};

// The window a form shows in on the headless backend.
inline platform::headless::HeadlessWindow& WindowOf(platform::TForm& form) {
    return *static_cast<platform::headless::HeadlessWindow*>(form.Handle());
}

}  // namespace testsupport
