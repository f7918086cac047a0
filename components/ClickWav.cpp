#include "components/ClickWav.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Mount.h"
#include "platform/core/Streaming.h"
#include "platform/services/Folders.h"
#include "platform/services/MediaPlayer.h"

namespace components {

using namespace platform;

namespace {
struct Registrar {
    Registrar() { RegisterClass<TClickWav>("TClickWav"); }
} registrar;
}  // namespace

void TClickWav::SetMPlayer(TMediaPlayer* player) {
    if (!player) return;
    if (FMPlayer) FMPlayer->RemoveFreeNotification(this);
    FMPlayer = player;
    FMPlayer->FreeNotification(this);
    if (!Designing()) OpenDevice();
}

void TClickWav::OpenDevice() {
    if (!FMPlayer) return;
    // The system folder's file, found regardless of the case of its name on disk; a title
    // that finds none there may carry its own in its System folder.
    std::string path = ResolveCaseInsensitive(SystemDir() + "/CLICKWAV.DAT");
    if (KindAt(path) == PathKind::None) {
        const std::string own = ResolveCaseInsensitive(ApplicationDir() + "System/CLICKWAV.DAT");
        if (KindAt(own) != PathKind::None) path = own;
    }
    try {
        FMPlayer->SetWait(true);
        FMPlayer->Close();
        FMPlayer->SetDeviceType(dtWaveAudio);
        FMPlayer->SetFileName(path);
        // The audio library and its device take longer to come up than the whole first frame,
        // which does not need them: they open on a worker once that frame is out, and the first
        // Play waits for them (through Mode). A device that cannot be opened leaves the player
        // closed, as a failed open caught here would.
        FMPlayer->OpenInBackground();
    } catch (const EMCIDeviceError&) {
        FMPlayer->Close();
    }
}

void TClickWav::Play() {
    // No player bound yet: nothing to play (the form binds one before any click).
    if (!FMPlayer) return;
    if (FMPlayer->Mode() == mpStopped) FMPlayer->Play();
}

void TClickWav::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FMPlayer) FMPlayer = nullptr;
}

bool TClickWav::ReadProperty(std::string_view name, TReader& reader) {
    if (name == "MPlayer") {
        reader.ReadReference([this](TComponent* c) {
            auto* player = dynamic_cast<TMediaPlayer*>(c);
            if (!player) throw EReadError("MPlayer: " + c->Name() + " is not a TMediaPlayer");
            SetMPlayer(player);
        });
        return true;
    }
    return TComponent::ReadProperty(name, reader);
}

void TClickWav::WriteProperties(TWriter& writer) {
    TComponent::WriteProperties(writer);
    writer.WriteReference("MPlayer", FMPlayer);
}

}  // namespace components
