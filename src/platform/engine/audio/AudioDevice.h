#pragma once
/// The real audio device: OpenAL Soft voices playing clips decoded once by libsndfile.
/// Game code plays sounds through AudioSource; only the app picks the device.
#include <memory>
#include <string>

#include "platform/engine/core/Audio.h"

namespace engine {

/// The device the app runs on: OpenAL when a device opens, otherwise the null device after one
/// warning that names the reason (machines without a sound card go on silently).
std::unique_ptr<AudioDevice> CreateAudioDevice();

/// OpenAL Soft on the system's default output; null with the reason in `error` when no device
/// or context can be opened. Each voice is one AL source; one-shots borrow sources from a pool.
std::unique_ptr<AudioDevice> OpenOpenALDevice(std::string& error);

}  // namespace engine
