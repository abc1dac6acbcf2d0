#pragma once
// Test clips written with libsndfile into a test's temporary folder.
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace engine::testing {

/// A sine tone as a 16-bit PCM WAV; false when it cannot be written.
inline bool WriteTone(const std::filesystem::path& file, double seconds, double hz = 440.0, int rate = 22050,
                      int channels = 1, double amplitude = 0.5) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  auto frames = static_cast<size_t>(seconds * rate);
  std::vector<short> samples(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
          static_cast<short>(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
  bool ok = sf_writef_short(f, samples.data(), static_cast<sf_count_t>(frames)) == static_cast<sf_count_t>(frames);
  sf_close(f);
  return ok;
}

}  // namespace engine::testing
