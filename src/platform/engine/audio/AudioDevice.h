#pragma once
/// The real audio device: OpenAL voices playing clips decoded by stb_vorbis (desktop and web).
/// Game code plays sounds through AudioSource; only the app picks the device.
#include <memory>
#include <string>

#include "platform/engine/core/Audio.h"

namespace engine {

/// The device the app runs on: OpenAL when a device opens, otherwise the null device after one
/// warning that names the reason (machines without a sound card go on silently).
std::unique_ptr<AudioDevice> CreateAudioDevice();

/// OpenAL on the system's default output, or why no device or context could be opened. Each
/// voice is one AL source; one-shots borrow sources from a pool.
Result<std::unique_ptr<AudioDevice>> OpenOpenALDevice();

}  // namespace engine
