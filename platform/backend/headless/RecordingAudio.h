#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/Audio.h"

namespace platform::headless {

// A silent audio backend for tests and benchmarks: it opens any file that exists and is no
// larger than kMaxWaveFileBytes (EMCIDeviceError otherwise, as a real device would refuse it)
// and records every playback instead of sounding it. A playback ends at once (Instant), or is
// under way until FinishPlayback (Held), so a test decides when a sound has ended. UI thread,
// but for OpenWaveOut (any thread); a test reads Opened once its players have settled (Mode).
class RecordingAudio final : public AudioBackend {
public:
    enum class Playback { Instant, Held };
    explicit RecordingAudio(Playback playback = Playback::Instant);
    ~RecordingAudio() override;

    std::unique_ptr<WaveOut> OpenWaveOut(const std::string& fileName) override;

    // The files opened, in order.
    const std::vector<std::string>& Opened() const;
    // The file of every playback started, in order.
    const std::vector<std::string>& Played() const;
    // Ends every playback under way (Held).
    void FinishPlayback();

    struct State;

private:
    std::shared_ptr<State> state_;  // shared with the outputs, which may outlive a test's checks
};

}  // namespace platform::headless
