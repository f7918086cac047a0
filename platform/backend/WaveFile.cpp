/*
 * Parses a RIFF WAVE file held in memory, accepts only formats within the playable range and
 * rewrites declared sizes that run past the end. ReadWave loads the bytes and hands them to
 * CheckWave, which walks the chunks and passes the first format chunk to ReadFormat. Format
 * rejections go through NotAWave, which throws, so code after a check can rely on it. The byte
 * helpers expect their caller to have established that the bytes they touch exist.
 */
#include "platform/backend/WaveFile.h"

#include <cstring>

#include "platform/backend/Audio.h"
#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Stream.h"

namespace platform {

namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;
// The sub-format GUID of an extensible format after its first two bytes (the format code).
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

[[noreturn]] void NotAWave(const char* why) {
    throw EMCIDeviceError(Format(consts::SMCIDeviceError, (std::string("not a real WAV: ") + why).c_str()));
}

std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would
    // reach the sign bit.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Writes the low four bytes, lowest first: 0x0102 becomes 02 01 00 00. Callers pass a size smaller
// than the 32-bit one it replaces, so nothing is lost.
void Put32(std::span<std::uint8_t> b, std::size_t at, std::size_t value) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool Is(std::span<const std::uint8_t> b, std::size_t at, const char* fourcc) {
    return std::memcmp(b.data() + at, fourcc, 4) == 0;
}

void ReadFormat(std::span<const std::uint8_t> fmt, WaveFormat& f) {
    if (fmt.size() < 16) NotAWave("the format chunk is too short");
    std::uint16_t code = Get16(fmt, 0);
    f.channels = Get16(fmt, 2);
    const std::uint32_t rate = Get32(fmt, 4);
    f.bitsPerSample = Get16(fmt, 14);
    if (code == kExtensible) {
        // cbSize (2), valid bits (2), channel mask (4), then the sub-format GUID.
        if (fmt.size() < 40) NotAWave("the extensible format chunk is too short");
        if (std::memcmp(fmt.data() + 26, kGuidTail, sizeof kGuidTail) != 0) NotAWave("an unknown sub-format");
        // The real code replaces the extensible marker, so the checks below treat both kinds of
        // header alike.
        code = Get16(fmt, 24);
    }
    f.isFloat = code == kFloat;
    if (code == kPcm) {
        if (f.bitsPerSample != 8 && f.bitsPerSample != 16) NotAWave("PCM samples are not of 8 or 16 bits");
    } else if (code == kFloat) {
        if (f.bitsPerSample != 32) NotAWave("float samples are not of 32 bits");
    } else {
        NotAWave("the samples are neither PCM nor float");
    }
    if (f.channels < 1 || f.channels > 2) NotAWave("not one or two channels");
    // Compared while unsigned, so a rate too large for int is rejected before the cast below.
    if (rate < static_cast<std::uint32_t>(kMinWaveRate) || rate > static_cast<std::uint32_t>(kMaxWaveRate))
        NotAWave("the sample rate lies outside 4000 to 192000 Hz");
    f.sampleRate = static_cast<int>(rate);
}

}  // namespace

WaveFormat CheckWave(std::span<std::uint8_t> file) {
    const std::size_t size = file.size();
    if (size < 12 || !Is(file, 0, "RIFF") || !Is(file, 8, "WAVE")) NotAWave("no RIFF WAVE header");
    if (Get32(file, 4) > size - 8) Put32(file, 4, size - 8);
    WaveFormat f;
    bool haveFormat = false, haveData = false;
    // Every chunk to the file's end, whatever RIFF's size says: a library may look beyond it.
    for (std::size_t at = 12; at + 8 <= size;) {
        std::size_t length = Get32(file, at + 4);
        // In a 50-byte file, a chunk at 36 declaring 100 bytes is cut to 50 - 36 - 8 = 6. Later
        // duplicates are cut too, though their content is ignored.
        if (length > size - at - 8) {
            length = size - at - 8;
            Put32(file, at + 4, length);
        }
        // The first of each counts, as for the libraries that read them.
        if (!haveFormat && Is(file, at, "fmt ")) {
            ReadFormat(file.subspan(at + 8, length), f);
            haveFormat = true;
        } else if (!haveData && Is(file, at, "data")) {
            f.dataOffset = at + 8;
            f.dataBytes = length;
            haveData = true;
        }
        // A 5-byte chunk at 12 puts the next at 12 + 8 + 5 + 1 = 26. A cut chunk moves at to the
        // file's end or one past it, which ends the loop.
        at += 8 + length + (length & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat) NotAWave("no format chunk");
    if (!haveData) NotAWave("no data chunk");
    return f;
}

std::vector<std::uint8_t> ReadWave(const std::string& fileName) {
    std::vector<std::uint8_t> file;
    try {
        file = ReadWholeFile(fileName, kMaxWaveFileBytes);
    } catch (const Exception& e) {
        throw EMCIDeviceError(Format(consts::SMCIDeviceError, e.Message().c_str()));
    }
    // Outside the try, so its own error is not wrapped a second time. It corrects the sizes in
    // file itself, which is why the result can be dropped.
    CheckWave(file);
    return file;
}

}  // namespace platform
