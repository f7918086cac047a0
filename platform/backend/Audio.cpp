/*
 * Keeps the installed audio backend as a plain pointer, without owning or locking it.
 */
#include "platform/backend/Audio.h"

namespace platform {

namespace {
AudioBackend* g_audio = nullptr;
}

AudioBackend* CurrentAudio() { return g_audio; }

AudioBackend* SetAudioBackend(AudioBackend* audio) {
    AudioBackend* previous = g_audio;
    g_audio = audio;
    return previous;
}

}  // namespace platform
