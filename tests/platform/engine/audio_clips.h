#pragma once
// Test clips: 16-bit PCM WAV tones written into a test's temporary folder, and the shipped OGG
// files as bytes to cut and bend.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/Audio.h"
#include "platform/engine/core/Result.h"

namespace engine::testing {

/// A sine tone as a 16-bit PCM WAV; false when it cannot be written. Any channel count is
/// written (the game reads mono and stereo only), so tests can make files it must refuse.
inline bool WriteTone(const std::filesystem::path& file, double seconds, double hz = 440.0, int rate = 22050,
                      int channels = 1, double amplitude = 0.5) {
  const auto frames = static_cast<uint32_t>(seconds * rate);
  const uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * 2;
  std::string out;
  auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&out](uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
  };
  out += "RIFF";
  u32(36 + dataBytes);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(static_cast<uint32_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint32_t>(channels * 2));
  u16(16);
  out += "data";
  u32(dataBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate));
    for (int c = 0; c < channels; ++c) u16(static_cast<uint16_t>(s));
  }
  std::ofstream f(file, std::ios::binary);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

/// The whole of a file as bytes ("" when it cannot be read).
inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// The clip a device opened, or nullptr when it refused it.
inline std::shared_ptr<AudioClip> ClipOrNull(Result<std::shared_ptr<AudioClip>> clip) {
  return clip ? std::move(*clip) : nullptr;
}

}  // namespace engine::testing
