/*
 * Builds wave files in memory, sound and broken ones, and checks what CheckWave makes of them.
 * CheckWave takes the bytes by reference: it returns the format and where the data lies, may
 * correct declared sizes in place, and throws EMCIDeviceError for what it refuses. Most cases
 * start from Wave, whose defaults describe a small playable file, and change one or two fields or
 * patch single bytes of the result. Those patches rely on the fixed offsets of the default layout,
 * so a change to Build moves them all.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/WaveFile.h"
#include "platform/core/Exceptions.h"

using namespace platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A wave file built field by field.
struct Wave {
    // 1 is PCM and 3 is float; ignored in the chunk when subCode is set.
    std::uint16_t code = 1;  // PCM
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    std::uint16_t subCode = 0;   // non-zero: the extensible format with this sub-format
    // Counts bytes, not sample frames: 6 bytes are three 16-bit mono samples.
    std::uint32_t samples = 6;   // data bytes present
    // Signed and 64 bits wide, so that -1 can mean "not given" while every 32-bit size, 0
    // included, can still be declared.
    std::int64_t dataSize = -1;  // declared data size; -1: the bytes present
    std::int64_t riffSize = -1;  // declared RIFF size; -1: the right one
    bool listFirst = false;      // an odd-sized LIST chunk (padded) before the format

    // With the defaults the file has 50 bytes: the RIFF header at 0, the format chunk at 12 with
    // its size at 16, the data chunk at 36 with its size at 40, and the data from 44 on. The
    // extensible format moves the data chunk 24 bytes further, and the LIST chunk moves everything
    // after the header by 12.
    Bytes Build() const {
        Bytes b;
        // RIFF numbers are little-endian, so the lowest byte goes first whatever the host's byte
        // order.
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto u16 = [&](std::uint16_t v) {
            b.push_back(static_cast<std::uint8_t>(v));
            b.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        auto tag = [&](const char* t) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
        };
        tag("RIFF");
        u32(0);  // patched below
        tag("WAVE");
        if (listFirst) {
            tag("LIST");
            // The declared size leaves out the pad byte. A reader that skips 3 bytes and not 4
            // lands on the pad byte and misses the format chunk.
            u32(3);
            b.insert(b.end(), {'a', 'b', 'c', 0});  // 3 bytes and the pad byte
        }
        tag("fmt ");
        // 40 is the plain 16 bytes, a 2-byte extension size and the 22 bytes of extension.
        u32(subCode ? 40 : 16);
        u16(subCode ? 0xFFFE : code);
        u16(channels);
        u32(rate);
        // The unsigned rate makes the whole product unsigned; 22050 * 1 * 16 / 8 gives 44100.
        u32(rate * channels * bits / 8);                       // bytes per second
        u16(static_cast<std::uint16_t>(channels * bits / 8));  // block align
        u16(bits);
        if (subCode) {
            u16(22);        // extension size
            u16(bits);      // valid bits
            u32(channels);  // channel mask
            u16(subCode);
            // These 14 bytes follow the 2-byte code to make the 16-byte sub-format, which with the
            // valid bits (2) and the channel mask (4) fills the 22 bytes declared.
            b.insert(b.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
        }
        tag("data");
        u32(dataSize < 0 ? samples : static_cast<std::uint32_t>(dataSize));
        for (std::uint32_t i = 0; i < samples; ++i) b.push_back(static_cast<std::uint8_t>(i + 1));
        // RIFF's size leaves out its own tag and size field, hence the 8: 42 for the default file
        // of 50 bytes. It can be written only now that the length is known.
        const std::uint32_t riff = riffSize < 0 ? static_cast<std::uint32_t>(b.size() - 8) : std::uint32_t(riffSize);
        for (int i = 0; i < 4; ++i) b[4 + std::size_t(i)] = static_cast<std::uint8_t>(riff >> (8 * i));
        return b;
    }
};

// Reads a little-endian number back. Each byte is widened before the shift, so a high byte of 0x80
// or more does not reach the sign bit of an int. The four bytes must lie inside the vector.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

}  // namespace

TEST(CheckWave, PlayableFormatsPassAndTheRestIsNotARealWav) {
    struct Case {
        const char* what;
        Wave wave;
        bool plays;
    };
    // The cases sit on both sides of each limit: rates from 4000 to 192000 Hz pass with both ends
    // included, as do one or two channels. PCM passes at 8 and 16 bits and float at 32, with the
    // same rule applied to the sub-format of an extensible file.
    const Case cases[] = {
        {"16-bit mono at 22050 Hz", Wave{}, true},
        {"8-bit stereo at 4000 Hz", Wave{.channels = 2, .rate = 4000, .bits = 8}, true},
        {"float stereo at 192000 Hz", Wave{.code = 3, .channels = 2, .rate = 192000, .bits = 32}, true},
        {"extensible 16-bit PCM", Wave{.subCode = 1}, true},
        {"extensible float", Wave{.bits = 32, .subCode = 3}, true},
        {"a padded chunk before the format", Wave{.listFirst = true}, true},
        {"a rate of 1 Hz", Wave{.rate = 1}, false},
        {"a rate of 3999 Hz", Wave{.rate = 3999}, false},
        {"a rate of 192001 Hz", Wave{.rate = 192001}, false},
        {"no channel", Wave{.channels = 0}, false},
        {"three channels", Wave{.channels = 3}, false},
        {"24-bit PCM", Wave{.bits = 24}, false},
        {"32-bit PCM", Wave{.bits = 32}, false},
        {"64-bit float", Wave{.code = 3, .bits = 64}, false},
        {"IMA ADPCM", Wave{.code = 0x11, .bits = 4}, false},
        {"extensible of 24 bits", Wave{.bits = 24, .subCode = 1}, false},
        {"extensible of another kind", Wave{.subCode = 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = c.wave.Build();
        if (!c.plays) {
            try {
                CheckWave(b);
                ADD_FAILURE() << "passed";
            } catch (const EMCIDeviceError& e) {
                // Only a piece of the message is compared, so its other wording may change.
                EXPECT_NE(e.Message().find("not a real WAV"), std::string::npos) << e.Message();
            }
            continue;
        }
        const WaveFormat f = CheckWave(b);
        EXPECT_EQ(f.channels, c.wave.channels);
        EXPECT_EQ(f.sampleRate, static_cast<int>(c.wave.rate));
        EXPECT_EQ(f.bitsPerSample, c.wave.bits);
        EXPECT_EQ(f.isFloat, c.wave.code == 3 || c.wave.subCode == 3);
        EXPECT_EQ(f.dataBytes, c.wave.samples);
        // Build puts the data last, so offset and length must meet the end of the file, whatever
        // chunks or extension come before.
        EXPECT_EQ(f.dataOffset + f.dataBytes, b.size());
        EXPECT_EQ(b, c.wave.Build()) << "an honest file is handed on as it is";
    }
}

TEST(CheckWave, DeclaredSizesAreCutToWhatTheFileHolds) {
    // 46 bytes that declare a 3.2 GB data chunk: the library is told of the 2 bytes there are.
    Wave liar{.samples = 2, .dataSize = 3'200'000'000};
    Bytes b = liar.Build();
    ASSERT_EQ(b.size(), 46u);
    const WaveFormat f = CheckWave(b);
    EXPECT_EQ(f.dataBytes, 2u);
    // CheckWave must correct the bytes as well as its result, because the library that plays them
    // reads the size from there.
    EXPECT_EQ(Get32(b, 40), 2u) << "the data chunk's size";
    // RIFF's own size, too large and too small: the first is cut, the second needs no cut.
    for (std::uint32_t riff : {0xFFFFFFF0u, 0u}) {
        SCOPED_TRACE(riff);
        Bytes r = Wave{.riffSize = riff}.Build();
        EXPECT_EQ(CheckWave(r).dataBytes, 6u);
        // The file has 50 bytes, so 0xFFFFFFF0 is cut to 42, while 0 stays 0. Even then the 6 data
        // bytes are found, so the search for chunks does not stop at RIFF's declared end.
        EXPECT_EQ(Get32(r, 4), std::min<std::uint32_t>(riff, static_cast<std::uint32_t>(r.size() - 8)));
    }
}

TEST(CheckWave, WhatIsNoRiffWaveWithFormatAndDataIsRefused) {
    const Bytes good = Wave{}.Build();
    // Each copy is spoiled in one place: byte 8 starts "WAVE", byte 3 ends "RIFF", 12 and 36 start
    // the two chunk tags, and 16 is the low byte of the format's size.
    Bytes noWave = good, rifx = good, shortFormat = good, noData = good, noFormat = good;
    noWave[8] = 'A';
    rifx[3] = 'X';
    shortFormat[16] = 14;  // the format chunk declares 14 bytes
    noData[36] = 'D';
    noFormat[12] = 'F';
    Bytes swallowed = good;  // the format chunk declares the rest of the file: no data chunk
    // The size becomes 0xFFFF, or 65535, far past the end of the 50 bytes, so the data chunk
    // counts as part of the format.
    swallowed[16] = 0xFF;
    swallowed[17] = 0xFF;
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"11 bytes", Bytes(good.begin(), good.begin() + 11)},
        {"no WAVE form", noWave},
        {"RIFX", rifx},
        {"a short format chunk", shortFormat},
        {"no data chunk", noData},
        {"no format chunk", noFormat},
        {"a format chunk over the data", swallowed},
        {"the header alone", Bytes(good.begin(), good.begin() + 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // CheckWave needs bytes it may change, and the table is const.
        Bytes b = c.bytes;
        EXPECT_THROW(CheckWave(b), EMCIDeviceError);
    }
}

TEST(CheckWave, TheFirstFormatAndDataChunksCount) {
    // A second format chunk (another rate, or one no device plays) and a second data chunk after
    // the first ones change nothing: the first of each is what a library plays.
    for (const std::uint16_t bits : {std::uint16_t{16}, std::uint16_t{24}}) {
        SCOPED_TRACE(bits);
        Bytes b = Wave{}.Build();
        // The first data chunk holds the last 6 of 50 bytes, so it starts at 44; taken before
        // anything is appended.
        const std::size_t firstData = b.size() - 6;
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto u16 = [&](std::uint16_t v) {
            b.push_back(static_cast<std::uint8_t>(v));
            b.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        b.insert(b.end(), {'f', 'm', 't', ' '});
        u32(16);
        // PCM, two channels, 44100 Hz: each value differs from the first format, so a mix-up shows
        // in the checks below.
        u16(1);
        u16(2);
        u32(44100);
        u32(44100 * 2 * bits / 8);
        u16(static_cast<std::uint16_t>(2 * bits / 8));
        u16(bits);
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        u32(2);
        b.insert(b.end(), {9, 9});
        // The appended chunks add 24 and 10 bytes, making 84 in all and a RIFF size of 76. With
        // the old 42 they would lie outside the declared form, and ignoring them would prove
        // nothing.
        const std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
        for (int i = 0; i < 4; ++i) b[4 + std::size_t(i)] = static_cast<std::uint8_t>(riff >> (8 * i));

        const WaveFormat f = CheckWave(b);
        // With 24 bits the second format alone would be refused, so passing shows that it is not
        // even judged.
        EXPECT_EQ(f.sampleRate, 22050);
        EXPECT_EQ(f.channels, 1);
        EXPECT_EQ(f.bitsPerSample, 16);
        EXPECT_EQ(f.dataOffset, firstData);
        EXPECT_EQ(f.dataBytes, 6u);
    }
}
