/*
 * Tests the click sound from the WAV file on disk to the audio output, through a TClickWav bound
 * to a TMediaPlayer. Most tests write a sound built by MakeWav into a private system folder, bind
 * the player with SetMPlayer, which finds and opens the file, and then press Play. The player's
 * Mode carries the outcome: mpStopped is open and idle, mpNotReady is without a device. The audio
 * driver is picked through environment variables, so these must be set before the binding.
 * Failures on the click's path must stay silent, which the tests check by the absence of
 * exceptions and message boxes.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "components/ClickWav.h"
#include "platform/backend/Backend.h"
#include "platform/backend/headless/RecordingAudio.h"
#include "platform/backend/sdl/SdlAudio.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streaming.h"
#include "platform/services/MediaPlayer.h"
#include "support/HeadlessApp.h"

using namespace components;
using namespace platform;
namespace fs = std::filesystem;

namespace {

// 16-bit mono PCM at 22050 Hz (or the given rate): a RIFF/WAVE header, then the samples.
std::vector<std::uint8_t> MakeWav(const std::vector<std::int16_t>& samples, std::uint32_t rate = 22050) {
    // The header is 44 bytes and its size fields follow from the samples. For 200 samples
    // dataBytes is 400, the RIFF size is 436 (all but the first 8 bytes) and the file is 444 bytes
    // long.
    std::vector<std::uint8_t> out;
    // WAV numbers are little-endian, so the low byte goes first whatever the byte order of the
    // machine.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // Chunk tags are exactly four bytes; the literal's closing NUL is left out.
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);         // PCM
    u16(1);         // mono
    u32(rate);      // samples per second
    u32(rate * 2);  // bytes per second
    u16(2);         // block align
    u16(16);        // bits per sample
    tag("data");
    u32(dataBytes);
    for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
    return out;
}

// 600 ms of a sawtooth that never touches 0, so silence cannot look like it.
std::vector<std::int16_t> ClickSamples() {
    // 600 ms: long enough that a press 30 ms in lands inside it even on a loaded machine.
    std::vector<std::int16_t> s(13230);
    // Values run from 1000 to 20999, inside the 16-bit range. As 97 and 20000 share no factor, no
    // value comes twice within the 13230 samples, so the beginning of the click cannot turn up
    // again in its middle.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(1000 + (i * 97) % 20000);
    return s;
}

// Lays the samples out low byte first, as MakeWav does in the data chunk, so that they can be
// looked for in the raw output of the disk driver.
std::vector<std::uint8_t> AsBytes(const std::vector<std::int16_t>& s) {
    std::vector<std::uint8_t> b;
    for (std::int16_t v : s) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
    return b;
}

// Counts matches that do not overlap, since the search goes on behind each match. The needle must
// not be empty: an empty one matches on the spot and the search would never advance.
std::size_t CountOccurrences(const std::vector<std::uint8_t>& hay, const std::vector<std::uint8_t>& needle) {
    std::size_t n = 0;
    for (auto it = hay.begin();;) {
        it = std::search(it, hay.end(), needle.begin(), needle.end());
        if (it == hay.end()) return n;
        ++n;
        it += static_cast<std::ptrdiff_t>(needle.size());
    }
}

// A bare owner for the player and the click component. Its class name is the one that the stored
// layout further down gives to its root object.
class TClickForm : public TComponent {
public:
    TClickForm() : TComponent(nullptr) {}
    const char* ClassName() const override { return "TClickForm"; }
};

// A system folder of its own, SDL's audio (the disk sink or the null one) as the program has
// it, and a headless backend that records any message box.
class ClickWavTest : public testsupport::HeadlessAppTest {
protected:
    // The folder name carries the process id and the test name, so test programs running side by
    // side do not share files. Leftovers of an aborted run are removed first.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orv-click-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "system");
        setenv("ORVANTIS_SYSTEM_DIR", (dir_ / "system").c_str(), 1);
        // The dummy driver takes sound at normal speed and discards it, so the tests need no sound
        // card. A test that wants another driver overrides this before it opens a sound.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Environment variables outlive the fixture, so whatever a test changed is put back here: the
    // driver returns to dummy and the disk file name is dropped.
    void TearDown() override {
        HeadlessAppTestOf::TearDown();
        unsetenv("ORVANTIS_SYSTEM_DIR");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        fs::remove_all(dir_);
    }
    void WriteSystemFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream f(dir_ / "system" / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Polls every 2 ms until the player reports the end of the sound, and gives up after 5 seconds
    // so that a stuck playback fails the test instead of hanging it. The steady clock keeps the
    // limit right if the system time changes.
    static bool WaitForStop(TMediaPlayer& mp) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (mp.Mode() != mpStopped) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    fs::path dir_;
    // The backend the tests run with by default. A test that needs another one, or none, replaces
    // it through SetAudioBackend before binding the player.
    testsupport::InstalledAudio<sdl::SdlAudio> audio_;
};

}  // namespace

// Plays into a file and counts the clicks found there, so the test judges the samples that reached
// the output and not only the reported mode. Three presses must give two clicks.
TEST_F(ClickWavTest, PressPlaysOncePressDuringPlaybackIsIgnoredPressAfterEndPlaysAgain) {
    const std::vector<std::int16_t> click = ClickSamples();
    WriteSystemFile("clickwav.dat", MakeWav(click));  // the name's case does not matter
    const fs::path out = dir_ / "played.raw";
    // SDL's disk driver writes the samples to the named file instead of a device. Both variables
    // have to be set before SetMPlayer, because binding already opens the output.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);

    TClickForm form;
    auto* mp = TComponent::Make<TMediaPlayer>(form);
    auto* cw = TComponent::Make<TClickWav>(form);
    cw->SetMPlayer(mp);
    ASSERT_EQ(mp->Mode(), mpStopped) << "binding opens the sound at once";

    cw->Play();
    EXPECT_EQ(mp->Mode(), mpPlaying);
    // The sound lasts 13230 / 22050 = 0.6 seconds, so 30 ms leave a wide margin for the second
    // press to fall inside it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(mp->Mode(), mpPlaying) << "the 600 ms sound is still under way";
    cw->Play();  // a second press within the sound's length, after part of it has played
    ASSERT_TRUE(WaitForStop(*mp));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    cw->Play();  // a press after the end
    ASSERT_TRUE(WaitForStop(*mp));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The file is read only after the output is closed, when nothing more can be written to it.
    mp->Close();
    EXPECT_EQ(mp->Mode(), mpNotReady);

    std::ifstream f(out, std::ios::binary);
    const std::vector<std::uint8_t> played((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::vector<std::uint8_t> whole = AsBytes(click);
    // The first 32 samples mark the start of a click. Counting starts as well as whole clicks
    // catches a restart: a click cut off and begun again would add a start without adding a whole
    // click.
    const std::vector<std::uint8_t> head(whole.begin(), whole.begin() + 64);
    EXPECT_EQ(CountOccurrences(played, whole), 2u) << "two whole clicks";
    EXPECT_EQ(CountOccurrences(played, head), 2u) << "no third, restarted or overlapping start";
    EXPECT_TRUE(backend.AskedBoxes().empty());
}

// Checks the same press rule without any timing: in Held mode a sound goes on until FinishPlayback
// is called, so the second press surely falls within the first sound.
TEST_F(ClickWavTest, ClicksPlayThroughTheInstalledAudioBackend) {
    WriteSystemFile("CLICKWAV.DAT", MakeWav(ClickSamples()));
    const std::string sound = (dir_ / "system" / "CLICKWAV.DAT").string();
    headless::RecordingAudio recording(headless::RecordingAudio::Playback::Held);
    SetAudioBackend(&recording);
    TClickForm form;
    auto* mp = TComponent::Make<TMediaPlayer>(form);
    auto* cw = TComponent::Make<TClickWav>(form);
    cw->SetMPlayer(mp);
    ASSERT_EQ(mp->Mode(), mpStopped) << "open by the time the player is asked";
    // The recorded path shows that binding opened the file from the system folder, and opened it
    // just once.
    EXPECT_EQ(recording.Opened(), std::vector<std::string>{sound});

    cw->Play();
    cw->Play();  // while the first is under way: ignored
    EXPECT_EQ(mp->Mode(), mpPlaying);
    EXPECT_EQ(recording.Played().size(), 1u);
    recording.FinishPlayback();
    EXPECT_EQ(mp->Mode(), mpStopped);
    cw->Play();
    EXPECT_EQ(recording.Played(), (std::vector<std::string>{sound, sound}));
    form.FreeComponent(mp);  // outputs go before their backend
}

// Separates the two layers: TMediaPlayer::Open reports the lack of a backend by throwing, while
// TClickWav keeps the same failure to itself, both when binding and when playing.
TEST_F(ClickWavTest, WithoutAnAudioBackendNothingOpensAndNothingIsSaid) {
    WriteSystemFile("CLICKWAV.DAT", MakeWav(ClickSamples()));
    SetAudioBackend(nullptr);
    TClickForm form;
    auto* mp = TComponent::Make<TMediaPlayer>(form);
    auto* cw = TComponent::Make<TClickWav>(form);
    EXPECT_NO_THROW(cw->SetMPlayer(mp));
    EXPECT_EQ(mp->Mode(), mpNotReady);
    EXPECT_NO_THROW(cw->Play());
    EXPECT_THROW(mp->Open(), EMCIDeviceError);
    EXPECT_TRUE(backend.AskedBoxes().empty());
}

// SDL can install handlers of its own for SIGINT and SIGTERM when it starts up, which would turn
// Ctrl+C into an event. With a sound open, both signals must still have their default action.
TEST_F(ClickWavTest, AnOpenSoundLeavesTerminationSignalsToTheProgram) {
    WriteSystemFile("CLICKWAV.DAT", MakeWav(ClickSamples()));
    TClickForm form;
    auto* mp = TComponent::Make<TMediaPlayer>(form);
    auto* cw = TComponent::Make<TClickWav>(form);
    cw->SetMPlayer(mp);
    ASSERT_EQ(mp->Mode(), mpStopped);
    for (const int sig : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        // With a null new action, sigaction changes nothing and only reports the current handler.
        ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << sig << " still ends the program";
    }
}

// Each kind of unusable sound must end the same way: binding and pressing do not throw, the player
// stays without a device and no box appears. Playing the TMediaPlayer directly does throw, so the
// silence comes from TClickWav.
TEST_F(ClickWavTest, MissingOrBrokenSoundLeavesThePlayerClosedAndSilent) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;  // empty: no file at all
    };
    std::vector<std::uint8_t> truncated = MakeWav(ClickSamples());
    // 30 bytes end inside the format chunk, which runs from offset 12 to 36: the sample rate is
    // complete, but only half of the bytes-per-second field is left.
    truncated.resize(30);
    const Case cases[] = {
        {"missing", {}},
        {"garbage", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'}},
        {"truncated header", truncated},
        // A device at 1 Hz would take minutes to drain its buffers when closed at exit.
        {"a rate of 1 Hz", MakeWav(ClickSamples(), 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the previous case's file, so that "missing" really has none; removing a file
        // that does not exist is not an error. The form and its components are new for each case
        // too.
        fs::remove(dir_ / "system" / "CLICKWAV.DAT");
        if (!c.bytes.empty()) WriteSystemFile("CLICKWAV.DAT", c.bytes);
        TClickForm form;
        auto* mp = TComponent::Make<TMediaPlayer>(form);
        auto* cw = TComponent::Make<TClickWav>(form);
        EXPECT_NO_THROW(cw->SetMPlayer(mp));
        EXPECT_EQ(mp->Mode(), mpNotReady);
        EXPECT_NO_THROW(cw->Play());
        EXPECT_EQ(mp->Mode(), mpNotReady) << "a player without a device never reports stopped";
        EXPECT_THROW(mp->Play(), EMCIDeviceError);
    }
    EXPECT_TRUE(backend.AskedBoxes().empty()) << "no message";
}

// The length in the header must not be believed beyond the end of the file. 3.2 billion also
// exceeds a signed 32-bit integer, so a reader that stored it in one would see a negative length.
TEST_F(ClickWavTest, ASoundDeclaringMoreThanItHoldsPlaysWhatItHas) {
    // The data chunk declares 3.2 GB; the file holds 200 samples of it.
    std::vector<std::uint8_t> wav = MakeWav(std::vector<std::int16_t>(200, 1000));
    const std::uint32_t declared = 3'200'000'000u;
    // Overwrites the size of the data chunk, low byte first: 3,200,000,000 is 0xBEBC2000, stored
    // as 00 20 BC BE. Offset 40 is 12 bytes of RIFF header, 24 of format chunk and 4 of the "data"
    // tag.
    for (int i = 0; i < 4; ++i) wav[40 + std::size_t(i)] = static_cast<std::uint8_t>(declared >> (8 * i));
    WriteSystemFile("CLICKWAV.DAT", wav);
    TClickForm form;
    auto* mp = TComponent::Make<TMediaPlayer>(form);
    auto* cw = TComponent::Make<TClickWav>(form);
    cw->SetMPlayer(mp);
    ASSERT_EQ(mp->Mode(), mpStopped);
    // With Wait set, Play blocks until the sound is over, so the mode can be checked right away
    // without WaitForStop.
    mp->SetWait(true);
    mp->Play();  // returns once the 9 ms held are played
    EXPECT_EQ(mp->Mode(), mpStopped);
    EXPECT_TRUE(backend.AskedBoxes().empty());
}

// The sound file is good here and the output is what fails: SDL knows no driver of this name, so
// its audio cannot start.
TEST_F(ClickWavTest, NoAudioDeviceLeavesThePlayerClosedAndSilent) {
    WriteSystemFile("CLICKWAV.DAT", MakeWav(ClickSamples()));
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    TClickForm form;
    auto* mp = TComponent::Make<TMediaPlayer>(form);
    auto* cw = TComponent::Make<TClickWav>(form);
    EXPECT_NO_THROW(cw->SetMPlayer(mp));
    EXPECT_EQ(mp->Mode(), mpNotReady);
    EXPECT_NO_THROW(cw->Play());
    EXPECT_TRUE(backend.AskedBoxes().empty());
}

TEST_F(ClickWavTest, AMissingSoundCardIsNotReportedByTheAudioLibrary) {
    WriteSystemFile("CLICKWAV.DAT", MakeWav(ClickSamples()));
    // ALSA asked for a card no machine has: its own error lines must not reach the user.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    // SDL takes the device name from AUDIODEV. TearDown does not clear this variable, so the test
    // removes it itself once the opening is over.
    setenv("AUDIODEV", "hw:99,0", 1);
    TClickForm form;
    auto* mp = TComponent::Make<TMediaPlayer>(form);
    auto* cw = TComponent::Make<TClickWav>(form);
    // Only the opening is captured, since that is when the ALSA library would print its complaints
    // straight to stderr, past any error handling of the program.
    testing::internal::CaptureStderr();
    cw->SetMPlayer(mp);
    const TMPModes mode = mp->Mode();  // the opening has ended
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("AUDIODEV");
    EXPECT_EQ(mode, mpNotReady);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(backend.AskedBoxes().empty());
}

// Uses a player without a form or TClickWav, so the device type and file name are set by hand and
// Open's own exception reaches the test. The data is a RIFF file of another kind, "AVI " where
// "WAVE" belongs.
TEST_F(ClickWavTest, OpenFailsWithDeviceErrorForNonWaveData) {
    WriteSystemFile("x.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '});
    TMediaPlayer mp(nullptr);
    mp.SetDeviceType(dtWaveAudio);
    mp.SetFileName((dir_ / "system" / "x.wav").string());
    EXPECT_THROW(mp.Open(), EMCIDeviceError);
    mp.SetFileName((dir_ / "system" / "nothing.wav").string());
    // Written as try and catch because the text of the exception is checked as well as its type.
    try {
        mp.Open();
        FAIL() << "opened a missing file";
    } catch (const EMCIDeviceError& e) {
        EXPECT_NE(std::string(e.what()).find("MCI device error: "), std::string::npos);
    }
    EXPECT_EQ(mp.Mode(), mpNotReady);
}

// Assigning null is ignored: the binding and the open sound both stay. Freeing the player, on the
// other hand, must clear the pointer, or the next press would reach into a deleted object.
TEST_F(ClickWavTest, AssigningNoneKeepsThePlayerAndAFreedPlayerIsForgotten) {
    WriteSystemFile("CLICKWAV.DAT", MakeWav(ClickSamples()));
    TClickForm form;
    auto* mp = TComponent::Make<TMediaPlayer>(form);
    auto* cw = TComponent::Make<TClickWav>(form);
    cw->SetMPlayer(mp);
    cw->SetMPlayer(nullptr);
    EXPECT_EQ(cw->MPlayer(), mp);
    EXPECT_EQ(mp->Mode(), mpStopped);
    form.FreeComponent(mp);
    EXPECT_EQ(cw->MPlayer(), nullptr);
    EXPECT_NO_THROW(cw->Play());
}

// The designing flag has to be set before the player is assigned, because the assignment is what
// opens the sound.
TEST_F(ClickWavTest, DesignerBindingDoesNotOpen) {
    WriteSystemFile("CLICKWAV.DAT", MakeWav(ClickSamples()));
    TClickForm form;
    auto* mp = TComponent::Make<TMediaPlayer>(form);
    auto* cw = TComponent::Make<TClickWav>(form);
    cw->SetDesigning(true);
    cw->SetMPlayer(mp);
    EXPECT_EQ(mp->Mode(), mpNotReady);
}

// Goes the way a stored form does: the text creates the components, "MPlayer = MP" is resolved to
// the sibling of that name, and that binding opens the sound as SetMPlayer does in code. Writing
// the form out must give the reference as a name again.
TEST_F(ClickWavTest, StoredLayoutBindsThePlayerByNameAndOpensTheSound) {
    WriteSystemFile("CLICKWAV.DAT", MakeWav(ClickSamples()));
    TClickForm form;
    ReadComponentRes(form,
                     "object FrmMain: TClickForm\n"
                     "  object MP: TMediaPlayer\n"
                     "    Visible = False\n"
                     "  end\n"
                     "  object ClickWav: TClickWav\n"
                     "    MPlayer = MP\n"
                     "  end\n"
                     "end\n");
    auto* mp = dynamic_cast<TMediaPlayer*>(form.FindComponent("MP"));
    auto* cw = dynamic_cast<TClickWav*>(form.FindComponent("ClickWav"));
    // Guards the uses below: the cast gives null both for a name that is not found and for a
    // component of another type.
    ASSERT_TRUE(mp && cw);
    EXPECT_EQ(cw->MPlayer(), mp);
    EXPECT_FALSE(mp->Visible());
    EXPECT_EQ(mp->Mode(), mpStopped);
    // The layout says nothing about a device type, yet the player has to end up as a wave player.
    EXPECT_EQ(mp->DeviceType(), dtWaveAudio);
    const std::string text = WriteComponentRes(form);
    EXPECT_NE(text.find("MPlayer = MP"), std::string::npos);
}
