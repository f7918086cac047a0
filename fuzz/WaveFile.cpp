// libFuzzer target: the click sound's own checks (CheckWave) on arbitrary bytes, before any
// audio library sees them. What passes must be what the checks promise: a playable format, every
// declared size within the file, and a second check that finds nothing left to cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/backend/WaveFile.h"
#include "platform/core/Exceptions.h"

using namespace platform;

namespace {

std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + size);
    WaveFormat f;
    try {
        f = CheckWave(file);
    } catch (const EMCIDeviceError&) {
        return 0;
    }
    if (f.channels < 1 || f.channels > 2 || f.sampleRate < kMinWaveRate || f.sampleRate > kMaxWaveRate) std::abort();
    if (f.isFloat ? f.bitsPerSample != 32 : f.bitsPerSample != 8 && f.bitsPerSample != 16) std::abort();
    if (f.dataOffset > file.size() || f.dataBytes > file.size() - f.dataOffset) std::abort();
    if (Get32(file, 4) > file.size() - 8) std::abort();
    for (std::size_t at = 12; at + 8 <= file.size(); at += 8 + Get32(file, at + 4) + (Get32(file, at + 4) & 1))
        if (Get32(file, at + 4) > file.size() - at - 8) std::abort();
    const std::vector<std::uint8_t> once = file;
    const WaveFormat again = CheckWave(file);
    if (file != once || again.dataOffset != f.dataOffset || again.dataBytes != f.dataBytes) std::abort();
    return 0;
}
