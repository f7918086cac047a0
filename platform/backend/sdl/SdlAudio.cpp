// The wave output over SDL2's audio subsystem; the only file that includes SDL.
#include "platform/backend/sdl/SdlAudio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/backend/WaveFile.h"
#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/ScopeExit.h"

namespace platform::sdl {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void DeviceError(const std::string& why) {
    throw EMCIDeviceError(Format(consts::SMCIDeviceError, why.c_str()));
}

// The SDL functions the outputs call. The library is loaded when the first sound is opened,
// not linked: it pulls in some thirty others (sound servers, codecs, window systems) that a
// program start would otherwise map and relocate before its first frame, for a sound that is
// first needed at the first click. Loaded once and kept for the life of the process.
struct SdlLibrary {
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_RWFromConstMem) RWFromConstMem = nullptr;
    decltype(&SDL_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&SDL_FreeWAV) FreeWAV = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_LockAudioDevice) LockAudioDevice = nullptr;
    decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice = nullptr;
    decltype(&SDL_TLSCleanup) TLSCleanup = nullptr;  // optional (SDL 2.0.16 on)
};

// SDL 2's run-time name, the one its headers here describe.
constexpr const char* kSdlLibraryName = "libSDL2-2.0.so.0";

// The loaded library, or an EMCIDeviceError saying why it cannot be had. Any thread.
const SdlLibrary& Sdl() {
    struct Loaded {
        SdlLibrary api;
        std::string error;
    };
    static const Loaded loaded = [] {
        Loaded l;
        void* lib = dlopen(kSdlLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            l.error = std::string("cannot load the audio library: ") + (why ? why : kSdlLibraryName);
            return l;
        }
        bool complete = true;
        auto bind = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            if (!fn) complete = false;
        };
        bind(l.api.SetHint, "SDL_SetHint");
        bind(l.api.InitSubSystem, "SDL_InitSubSystem");
        bind(l.api.QuitSubSystem, "SDL_QuitSubSystem");
        bind(l.api.GetError, "SDL_GetError");
        bind(l.api.RWFromConstMem, "SDL_RWFromConstMem");
        bind(l.api.LoadWAV_RW, "SDL_LoadWAV_RW");
        bind(l.api.FreeWAV, "SDL_FreeWAV");
        bind(l.api.OpenAudioDevice, "SDL_OpenAudioDevice");
        bind(l.api.CloseAudioDevice, "SDL_CloseAudioDevice");
        bind(l.api.PauseAudioDevice, "SDL_PauseAudioDevice");
        bind(l.api.LockAudioDevice, "SDL_LockAudioDevice");
        bind(l.api.UnlockAudioDevice, "SDL_UnlockAudioDevice");
        if (!complete) l.error = std::string("the audio library ") + kSdlLibraryName + " lacks SDL 2 functions";
        l.api.TLSCleanup = reinterpret_cast<decltype(&SDL_TLSCleanup)>(dlsym(lib, "SDL_TLSCleanup"));
        return l;  // the library stays loaded: its audio thread and our pointers live on
    }();
    if (!loaded.error.empty()) DeviceError(loaded.error);
    return loaded.api;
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
    // file has passed ReadWave's checks.
    explicit SdlWaveOut(const std::vector<std::uint8_t>& file) : sdl_(Sdl()) {
        // Audio brings up SDL's event loop, which would catch SIGINT and SIGTERM and turn them
        // into quit events no one reads: the program could no longer be stopped by a signal.
        sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        QuietAlsa();
        if (sdl_.InitSubSystem(SDL_INIT_AUDIO) != 0) DeviceError(sdl_.GetError());
        SDL_AudioSpec wave{};
        SDL_RWops* bytes = sdl_.RWFromConstMem(file.data(), static_cast<int>(file.size()));
        if (!bytes || !sdl_.LoadWAV_RW(bytes, 1, &wave, &data_, &length_)) {
            const std::string why = sdl_.GetError();
            sdl_.QuitSubSystem(SDL_INIT_AUDIO);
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
        device_ = sdl_.OpenAudioDevice(nullptr, 0, &wave, &obtained, 0);
        if (device_ == 0) {
            const std::string why = sdl_.GetError();
            sdl_.FreeWAV(data_);
            sdl_.QuitSubSystem(SDL_INIT_AUDIO);
            DeviceError(why);
        }
        silence_ = obtained.silence;
        sdl_.PauseAudioDevice(device_, 0);
    }

    ~SdlWaveOut() override {
        sdl_.CloseAudioDevice(device_);
        sdl_.FreeWAV(data_);
        sdl_.QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Play(bool rewind) override {
        sdl_.LockAudioDevice(device_);
        if (position_ >= length_ && rewind) position_ = 0;
        if (position_ < length_) {
            playStart_ = Clock::now();
            startDelay_.store(-1);
            playing_.store(true);
        }
        sdl_.UnlockAudioDevice(device_);
    }

    void Stop() override {
        sdl_.LockAudioDevice(device_);
        playing_.store(false);
        sdl_.UnlockAudioDevice(device_);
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

    const SdlLibrary& sdl_;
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
    // Read and checked by our own rules before the library is loaded for it: only a regular
    // file, a format a device plays, and chunk sizes no larger than the file (the library would
    // reserve what a chunk declares).
    const std::vector<std::uint8_t> file = ReadWave(fileName);
    const SdlLibrary& sdl = Sdl();
    // SDL keeps data per thread (its error text) that it frees only for threads of its own: an
    // opening on a worker that then ends lets go of it here. The text is read before this runs.
    ScopeExit releaseThreadData([&sdl] {
        if (sdl.TLSCleanup) sdl.TLSCleanup();
    });
    return std::make_unique<SdlWaveOut>(file);
}

}  // namespace platform::sdl
