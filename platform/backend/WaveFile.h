#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// What a wave file holds, as far as playing it goes.
struct WaveFormat {
    int channels = 0;       // 1 or 2
    int sampleRate = 0;     // frames per second
    int bitsPerSample = 0;  // 8 or 16 for integer PCM, 32 for float
    bool isFloat = false;
    std::size_t dataOffset = 0;  // the first sample's byte in the file
    std::size_t dataBytes = 0;   // the samples' bytes, all within the file
};

// The formats a sound device plays: 4000 to 192000 frames a second, one or two channels, 8- or
// 16-bit integer PCM or 32-bit float. A rate of 1 Hz would make the device's buffers last
// minutes, so closing it would wait that long.
inline constexpr int kMinWaveRate = 4000;
inline constexpr int kMaxWaveRate = 192000;

// Checks a RIFF WAVE file's bytes before an audio library sees them, and makes the declared
// sizes honest: a chunk (RIFF's own included) that declares more bytes than the file holds
// after its header is cut to what is there, in file, so that no library reserves memory for
// bytes that do not exist (a cut data chunk plays what it has, as before). Raises
// EMCIDeviceError ("not a real WAV: ...") for a file that is no RIFF WAVE, lacks a format or
// data chunk, or whose format lies outside the rule above.
WaveFormat CheckWave(std::span<std::uint8_t> file);

// The click sound's bytes: a regular file within kMaxWaveFileBytes (ReadWholeFile's rule), then
// CheckWave. Every failure is EMCIDeviceError, which the click sound turns into silence.
std::vector<std::uint8_t> ReadWave(const std::string& fileName);

}  // namespace platform
