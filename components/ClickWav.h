#pragma once
#include "platform/core/Component.h"

namespace platform {
class TMediaPlayer;
}

namespace components {

// Plays the click sound "CLICKWAV.DAT" of the system folder through a media player on the form;
// when the system folder has none, the one in the title's own "System" folder (names matched
// ignoring case) serves.
// Binding the player opens the sound in the background (TMediaPlayer::OpenInBackground: once
// the program's first frame is out), and the player's next call, the first Play's included,
// waits for it. A sound that cannot be opened leaves the player closed and every later Play
// silent, without a message.
class TClickWav : public platform::TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TClickWav"; }

    platform::TMediaPlayer* MPlayer() const { return FMPlayer; }
    // Binds the player (none keeps the current one) and, outside the designer, opens the sound.
    void SetMPlayer(platform::TMediaPlayer* player);
    void OpenDevice();
    // Plays the sound from the start when the player is stopped; otherwise does nothing, so a
    // click during playback neither restarts nor overlaps it.
    void Play();

    bool ReadProperty(std::string_view name, platform::TReader& reader) override;
    void WriteProperties(platform::TWriter& writer) override;

protected:
    void Notification(platform::TComponent* component, platform::TOperation operation) override;

private:
    platform::TMediaPlayer* FMPlayer = nullptr;  // not owned
};

}  // namespace components
