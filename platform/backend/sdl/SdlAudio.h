#pragma once
#include "platform/backend/Audio.h"

namespace platform::sdl {

// Wave outputs over SDL2's audio subsystem, each on a device of its own. SDL_AUDIODRIVER
// chooses the driver (dummy: no sound card needed; disk: the samples go to a file).
class SdlAudio final : public AudioBackend {
public:
    std::unique_ptr<WaveOut> OpenWaveOut(const std::string& fileName) override;
};

}  // namespace platform::sdl
