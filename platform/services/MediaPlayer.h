#pragma once
#include <future>
#include <memory>
#include <string>

#include "platform/core/Component.h"

namespace platform {

class WaveOut;
class DeferredStart;

enum TMPDeviceTypes {
    dtAutoSelect,
    dtAVIVideo,
    dtCDAudio,
    dtDAT,
    dtDigitalVideo,
    dtMMMovie,
    dtOther,
    dtOverlay,
    dtScanner,
    dtSequencer,
    dtVCR,
    dtVideodisc,
    dtWaveAudio
};
enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

// A media player for wave audio. Open loads FileName onto an output device that stays open
// until Close; Play starts playback and returns at once. Mode answers mpStopped only while a
// device is open and no playback is under way; without a device it answers mpNotReady.
// Device failures raise EMCIDeviceError; the devices come from the installed audio backend
// (CurrentAudio), and without one none can be opened. UI thread only. The player draws nothing.
class TMediaPlayer : public TComponent {
public:
    explicit TMediaPlayer(TComponent* owner);
    ~TMediaPlayer() override;
    const char* ClassName() const override { return "TMediaPlayer"; }

    TMPDeviceTypes DeviceType() const { return FDeviceType; }
    // Only wave audio plays; dtAutoSelect takes wave audio too, whatever the file's extension.
    void SetDeviceType(TMPDeviceTypes value) { FDeviceType = value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value) { FFileName = value; }
    bool AutoRewind() const { return FAutoRewind; }
    void SetAutoRewind(bool value) { FAutoRewind = value; }
    // Applies to the next command only: that command completes before it returns (for Play:
    // until playback has ended).
    bool Wait() const { return FWait; }
    void SetWait(bool value) { FWait = value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }

    // Opens FileName on the device (closing one already open). EMCIDeviceError when it cannot.
    void Open();
    // Open on a worker thread: returns at once, and the next call on the player (Mode as well)
    // waits until the opening has ended. A device that cannot be opened leaves the player
    // closed (mpNotReady) and nothing is raised; any other failure is raised by that next call.
    // For a sound that must be ready by the first click but that the first frame does not need:
    // the opening is deferred work (DeferredStart.h) and starts once that frame is on the
    // screen, or at once when the player is used before.
    void OpenInBackground();
    // Closes the open device; does nothing when none is open.
    void Close();
    TMPModes Mode() const;
    // Plays from the current position (rewinding first at the end when AutoRewind).
    // EMCIDeviceError when no device is open.
    void Play();
    void Stop();

    // Diagnostics: the time from the latest Play to the device's first use of its samples, in
    // nanoseconds; negative while unknown or when no device is open.
    long long LastStartDelayNs() const;

    bool ReadProperty(std::string_view name, TReader& reader) override;
    void WriteProperties(TWriter& writer) override;

private:
    bool TakeWait();
    // Ends a background opening: waits for it and takes its device.
    void Settle() const;

    TMPDeviceTypes FDeviceType = dtAutoSelect;
    std::string FFileName;
    bool FAutoRewind = true;
    bool FWait = false;
    bool FVisible = true;
    int FLeft = 0, FTop = 0, FWidth = 253, FHeight = 30;
    // Both mutable: a const query settles a background opening first.
    mutable std::unique_ptr<WaveOut> device_;
    mutable std::future<std::unique_ptr<WaveOut>> opening_;  // valid while one is under way
    std::shared_ptr<DeferredStart> openingStart_;            // its start, shared with its worker
};

}  // namespace platform
