/*
 * Plays one wave file through the installed audio backend and streams the player's settings as
 * properties. A device is opened either at once by Open or on another thread by OpenInBackground,
 * which leaves a future in opening_. Open, OpenInBackground, Close, Play, Stop, Mode and
 * LastStartDelayNs call Settle before they touch device_, so a pending opening is finished and its
 * result stored first. A null device_ means that nothing is open.
 */
#include "platform/services/MediaPlayer.h"

#include <chrono>
#include <future>
#include <thread>

#include "platform/backend/Audio.h"
#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Streaming.h"
#include "platform/services/DeferredStart.h"

namespace platform {

namespace {

// Used for both reading and writing DeviceType, so a changed name here also changes which streamed
// text is understood.
const std::vector<TEnumName> kDeviceTypes = {
    {dtAutoSelect, "dtAutoSelect"},
    {dtAVIVideo, "dtAVIVideo"},
    {dtCDAudio, "dtCDAudio"},
    {dtDAT, "dtDAT"},
    {dtDigitalVideo, "dtDigitalVideo"},
    {dtMMMovie, "dtMMMovie"},
    {dtOther, "dtOther"},
    {dtOverlay, "dtOverlay"},
    {dtScanner, "dtScanner"},
    {dtSequencer, "dtSequencer"},
    {dtVCR, "dtVCR"},
    {dtVideodisc, "dtVideodisc"},
    {dtWaveAudio, "dtWaveAudio"},
};

struct Registrar {
    Registrar() { RegisterClass<TMediaPlayer>("TMediaPlayer"); }
} registrar;

}  // namespace

TMediaPlayer::TMediaPlayer(TComponent* owner) : TComponent(owner) {}

// A background opening not yet started is abandoned; one under way ends first: opening_ goes
// before device_, and a future of std::async waits for its thread.
TMediaPlayer::~TMediaPlayer() {
    // openingStart_ is null until the first background opening.
    if (openingStart_) openingStart_->Abandon();
}

// The wait flag lasts for one call: Open, Close and Stop clear it too, so a wait requested before
// Open no longer applies to the Play after it.
bool TMediaPlayer::TakeWait() {
    const bool wait = FWait;
    FWait = false;
    return wait;
}

// Now comes before get so that the thread does not stay in its deferred wait. A device error is
// swallowed here and shows up later as a player with no device.
void TMediaPlayer::Settle() const {
    if (!opening_.valid()) return;
    openingStart_->Now();
    // Moving the future out leaves opening_ invalid even if get throws, so the next Settle returns
    // at once.
    std::future<std::unique_ptr<WaveOut>> opening = std::move(opening_);
    try {
        device_ = opening.get();
    } catch (const EMCIDeviceError&) {
        device_.reset();
    }
}

namespace {

// The device the player's settings ask for; EMCIDeviceError when none can be had.
AudioBackend& WaveAudio(TMPDeviceTypes type) {
    if (type != dtWaveAudio && type != dtAutoSelect)
        throw EMCIDeviceError(Format(consts::SMCIDeviceError, "only wave audio can be played"));
    AudioBackend* audio = CurrentAudio();
    if (!audio) throw EMCIDeviceError(Format(consts::SMCIDeviceError, "no audio output is installed"));
    return *audio;
}

}  // namespace

void TMediaPlayer::Open() {
    TakeWait();  // opening is synchronous anyway
    Settle();
    // The old device goes first, so a failed opening leaves the player closed.
    device_.reset();
    device_ = WaveAudio(FDeviceType).OpenWaveOut(FFileName);
}

void TMediaPlayer::OpenInBackground() {
    TakeWait();
    Settle();
    device_.reset();
    AudioBackend* audio;
    try {
        audio = &WaveAudio(FDeviceType);
    } catch (const EMCIDeviceError&) {
        return;
    }
    openingStart_ = std::make_shared<DeferredStart>();
    // The thread gets its own copy of the file name and a share in the start object, so later
    // changes to FFileName do not reach it. The backend is held by plain pointer and must outlive
    // the opening.
    opening_ =
        std::async(std::launch::async, [audio, file = FFileName, start = openingStart_]() -> std::unique_ptr<WaveOut> {
            if (!start->Wait()) return nullptr;
            return audio->OpenWaveOut(file);
        });
}

void TMediaPlayer::Close() {
    TakeWait();
    Settle();
    device_.reset();
}

TMPModes TMediaPlayer::Mode() const {
    // This can block until a background opening has finished.
    Settle();
    if (!device_) return mpNotReady;
    return device_->Playing() ? mpPlaying : mpStopped;
}

void TMediaPlayer::Play() {
    // Taken before the device check, so a failed Play uses up the flag as well.
    const bool wait = TakeWait();
    Settle();
    if (!device_) throw EMCIDeviceError(Format(consts::SMCIDeviceError, "no device is open"));
    device_->Play(FAutoRewind);
    while (wait && device_->Playing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TMediaPlayer::Stop() {
    TakeWait();
    Settle();
    if (!device_) throw EMCIDeviceError(Format(consts::SMCIDeviceError, "no device is open"));
    device_->Stop();
}

long long TMediaPlayer::LastStartDelayNs() const {
    Settle();
    return device_ ? static_cast<long long>(device_->LastStartDelay().count()) : -1;
}

bool TMediaPlayer::ReadProperty(std::string_view name, TReader& reader) {
    if (name == "DeviceType")
        FDeviceType = static_cast<TMPDeviceTypes>(reader.ReadEnum(kDeviceTypes));
    else if (name == "FileName")
        FFileName = reader.ReadString();
    else if (name == "AutoRewind")
        FAutoRewind = reader.ReadBoolean();
    else if (name == "Visible")
        FVisible = reader.ReadBoolean();
    else if (name == "Left")
        FLeft = reader.ReadInt32();
    else if (name == "Top")
        FTop = reader.ReadInt32();
    else if (name == "Width")
        FWidth = reader.ReadInt32();
    else if (name == "Height")
        FHeight = reader.ReadInt32();
    else
        return TComponent::ReadProperty(name, reader);
    return true;
}

void TMediaPlayer::WriteProperties(TWriter& writer) {
    TComponent::WriteProperties(writer);
    writer.WriteInteger("Left", FLeft);
    writer.WriteInteger("Top", FTop);
    writer.WriteInteger("Width", FWidth);
    writer.WriteInteger("Height", FHeight);
    // A property left out keeps the reading object's value, so these conditions must match the
    // fields' initial values.
    if (FDeviceType != dtAutoSelect) writer.WriteEnum("DeviceType", FDeviceType, kDeviceTypes);
    if (!FFileName.empty()) writer.WriteString("FileName", FFileName);
    if (!FAutoRewind) writer.WriteBoolean("AutoRewind", false);
    if (!FVisible) writer.WriteBoolean("Visible", false);
}

}  // namespace platform
