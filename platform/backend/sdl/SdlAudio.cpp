// The wave output over SDL2's audio subsystem; the only file that includes SDL.
#include "platform/backend/sdl/SdlAudio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"

namespace platform::sdl {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void DeviceError(const std::string& why) {
    throw EMCIDeviceError(Format(consts::SMCIDeviceError, why.c_str()));
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card, ALSA writes eight lines of its own to stderr before SDL gets its error
// back. A player without sound is silent by design, so those lines are noise to the user: ALSA's
// error hook is set in the library SDL itself loads (the same one, by its name), if installed.
void QuietAlsa() {
    static const bool done = [] {
        void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!lib) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&IgnoreAlsaError);
        return true;  // the library stays loaded: the hook lives in it
    }();
    (void)done;
}

// Device buffer in frames: 5 to 12 ms, so a click starts well within the 30 ms a press allows.
Uint16 BufferFrames(int freq) { return freq <= 48000 ? 256 : 512; }

class SdlWaveOut final : public WaveOut {
public:
    explicit SdlWaveOut(const std::string& fileName) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(fileName, ec);
        if (ec) DeviceError("cannot open \"" + fileName + "\": " + ec.message());
        if (size > kMaxWaveFileBytes) DeviceError("\"" + fileName + "\" is too large for a wave sound");
        // Audio brings up SDL's event loop, which would catch SIGINT and SIGTERM and turn them
        // into quit events no one reads: the program could no longer be stopped by a signal.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        QuietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) DeviceError(SDL_GetError());
        SDL_AudioSpec wave{};
        if (!SDL_LoadWAV(fileName.c_str(), &wave, &data_, &length_)) {
            const std::string why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            DeviceError(why);
        }
        frameBytes_ = static_cast<Uint32>(SDL_AUDIO_BITSIZE(wave.format) / 8 * wave.channels);
        if (frameBytes_ == 0) frameBytes_ = 1;
        length_ -= length_ % frameBytes_;
        wave.samples = BufferFrames(wave.freq);
        wave.callback = &SdlWaveOut::Callback;
        wave.userdata = this;
        SDL_AudioSpec obtained{};
        // No allowed changes: SDL converts to the device's format itself.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wave, &obtained, 0);
        if (device_ == 0) {
            const std::string why = SDL_GetError();
            SDL_FreeWAV(data_);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            DeviceError(why);
        }
        silence_ = obtained.silence;
        SDL_PauseAudioDevice(device_, 0);
    }

    ~SdlWaveOut() override {
        SDL_CloseAudioDevice(device_);
        SDL_FreeWAV(data_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Play(bool rewind) override {
        SDL_LockAudioDevice(device_);
        if (position_ >= length_ && rewind) position_ = 0;
        if (position_ < length_) {
            playStart_ = Clock::now();
            startDelay_.store(-1);
            playing_.store(true);
        }
        SDL_UnlockAudioDevice(device_);
    }

    void Stop() override {
        SDL_LockAudioDevice(device_);
        playing_.store(false);
        SDL_UnlockAudioDevice(device_);
    }

    bool Playing() const override { return playing_.load(); }

    std::chrono::nanoseconds LastStartDelay() const override { return std::chrono::nanoseconds(startDelay_.load()); }

private:
    static void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
        static_cast<SdlWaveOut*>(userdata)->Fill(stream, static_cast<Uint32>(len));
    }

    // Runs on the device thread with the device locked.
    void Fill(Uint8* stream, Uint32 len) {
        Uint32 done = 0;
        if (playing_.load()) {
            if (startDelay_.load() < 0) startDelay_.store((Clock::now() - playStart_).count());
            done = std::min(len, length_ - position_);
            std::memcpy(stream, data_ + position_, done);
            position_ += done;
            // Finished only once the last sample has been handed to the device.
            if (position_ >= length_) playing_.store(false);
        }
        std::memset(stream + done, silence_, len - done);
    }

    SDL_AudioDeviceID device_ = 0;
    Uint8* data_ = nullptr;
    Uint32 length_ = 0;
    Uint32 frameBytes_ = 1;
    Uint8 silence_ = 0;
    Uint32 position_ = 0;          // guarded by the device lock
    Clock::time_point playStart_;  // guarded by the device lock
    std::atomic<bool> playing_{false};
    std::atomic<std::int64_t> startDelay_{-1};
};

}  // namespace

std::unique_ptr<WaveOut> SdlAudio::OpenWaveOut(const std::string& fileName) {
    return std::make_unique<SdlWaveOut>(fileName);
}

}  // namespace platform::sdl
