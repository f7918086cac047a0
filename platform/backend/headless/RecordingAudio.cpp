/*
 * Stands in for sound output by keeping a log. Opening checks the file, notes its name and returns
 * an output that shares the backend's state. Starting that output logs the name again and stamps
 * it with the current generation, so raising the generation ends held playbacks without tracking
 * the outputs.
 */
#include "platform/backend/headless/RecordingAudio.h"

#include <mutex>

#include "platform/backend/WaveFile.h"

namespace platform::headless {

struct RecordingAudio::State {
    Playback playback;
    // Guards opened alone; played and generation are used without it and so belong to one thread.
    std::mutex openMutex;  // opens may come from workers, two players' at once
    std::vector<std::string> opened, played;
    int generation = 0;  // counts FinishPlayback calls
};

namespace {

class RecordedWaveOut final : public WaveOut {
public:
    RecordedWaveOut(std::shared_ptr<RecordingAudio::State> state, std::string fileName)
        : state_(std::move(state)), fileName_(std::move(fileName)) {}

    void Play(bool /*rewind*/) override {
        state_->played.push_back(fileName_);
        playing_ = state_->playback == RecordingAudio::Playback::Held;
        startedIn_ = state_->generation;
        started_ = true;
    }
    void Stop() override { playing_ = false; }
    // Started in generation 0, a held playback ends when the count becomes 1; a new Play stamps 1
    // and it runs again.
    bool Playing() const override { return playing_ && startedIn_ == state_->generation; }
    // Stop does not bring back -1: started_ stays set after the first Play.
    std::chrono::nanoseconds LastStartDelay() const override { return std::chrono::nanoseconds(started_ ? 0 : -1); }

private:
    std::shared_ptr<RecordingAudio::State> state_;
    std::string fileName_;
    bool playing_ = false;
    bool started_ = false;
    int startedIn_ = 0;
};

}  // namespace

RecordingAudio::RecordingAudio(Playback playback) : state_(std::make_shared<State>()) { state_->playback = playback; }

RecordingAudio::~RecordingAudio() = default;

std::unique_ptr<WaveOut> RecordingAudio::OpenWaveOut(const std::string& fileName) {
    // The file is read and checked as the program's audio does, so tests meet the same refusals.
    (void)ReadWave(fileName);
    {
        // Reached only if ReadWave did not throw, so a refused file is not listed.
        std::lock_guard lock(state_->openMutex);
        state_->opened.push_back(fileName);
    }
    return std::make_unique<RecordedWaveOut>(state_, fileName);
}

const std::vector<std::string>& RecordingAudio::Opened() const { return state_->opened; }
const std::vector<std::string>& RecordingAudio::Played() const { return state_->played; }

void RecordingAudio::FinishPlayback() { ++state_->generation; }

}  // namespace platform::headless
