#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// One wave sound loaded onto an open audio output device. The device stays open, streaming
// silence between playbacks, so a playback starts within one device buffer (a few ms).
// Calls come from one thread (the UI thread); the device's own thread consumes the samples.
class WaveOut {
public:
    virtual ~WaveOut() = default;
    // Starts playback at the current position and returns at once; at the end it rewinds first
    // when rewind is true.
    virtual void Play(bool rewind) = 0;
    virtual void Stop() = 0;
    // True from Play until the device has consumed the last sample of the sound.
    virtual bool Playing() const = 0;
    // Time from the latest Play to the device's first consumption of its samples; negative
    // until that has happened.
    virtual std::chrono::nanoseconds LastStartDelay() const = 0;
};

inline constexpr std::size_t kMaxWaveFileBytes = std::size_t{64} << 20;

// The OS-facing audio service, installed as the window backend is: SDL's for the program
// (platform/backend/sdl), a recording one for tests (platform/backend/headless). At most one
// is installed at a time; without one nothing can be played.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Loads the wave file and opens an output device for it. Raises EMCIDeviceError when the
    // file is missing, no regular file, unreadable, not wave audio, larger than
    // kMaxWaveFileBytes, or no device can be had. The backend outlives the outputs it opens. Any
    // thread (a media player opens in the background on a worker); the output is then used from
    // the UI thread.
    virtual std::unique_ptr<WaveOut> OpenWaveOut(const std::string& fileName) = 0;
};

// The installed audio backend, or nullptr.
AudioBackend* CurrentAudio();
// Installs audio (not owned; nullptr: none) and returns the previous one.
AudioBackend* SetAudioBackend(AudioBackend* audio);

}  // namespace platform
