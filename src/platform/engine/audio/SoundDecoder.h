#pragma once
/// Sound files read a chunk at a time: OGG Vorbis (through stb_vorbis) and 16-bit PCM WAV, the
/// same code on desktop and web. Nothing a file says about its own length is trusted: decoding
/// goes on until the data ends, and whole decodes stop at a fixed limit.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/core/Result.h"

namespace engine {

class SoundDecoder {
 public:
  virtual ~SoundDecoder() = default;

  /// Opens a whole file held in `bytes` (shared, so streams of one clip share it); `name` names
  /// it in messages. Fails on anything that is not a complete mono or stereo OGG Vorbis or
  /// 16-bit PCM WAV file, including an OGG file cut short.
  static Result<std::unique_ptr<SoundDecoder>> Open(std::shared_ptr<const std::string> bytes, std::string name);
  /// Reads `file` (at most 64 MB) and opens it.
  static Result<std::unique_ptr<SoundDecoder>> OpenFile(const std::filesystem::path& file);

  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  /// The frame count the file declares: only a hint (for display and for choosing to stream),
  /// 0 when it declares none.
  uint64_t declaredFrames() const { return declaredFrames_; }
  double declaredSeconds() const { return frequency_ > 0 ? static_cast<double>(declaredFrames_) / frequency_ : 0.0; }
  const std::string& name() const { return name_; }

  /// Decodes up to out.size() / channels() frames into `out` (interleaved); 0 frames at the end.
  virtual Result<size_t> Read(std::span<int16_t> out) = 0;
  /// Goes back to the first frame.
  virtual Status Rewind() = 0;

 protected:
  std::string name_;
  int channels_ = 0;
  int frequency_ = 0;
  uint64_t declaredFrames_ = 0;
};

/// A sound decoded whole: interleaved 16-bit samples.
struct DecodedSound {
  int frequency = 0;
  int channels = 0;
  std::vector<int16_t> samples;
  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  float seconds() const { return frequency > 0 ? static_cast<float>(frames()) / static_cast<float>(frequency) : 0.0f; }
};

/// Longest sound decoded whole; longer ones are streamed.
inline constexpr double kMaxDecodedSeconds = 120.0;

/// Decodes from the decoder's position to the end, a chunk at a time. Fails when the data is
/// broken, holds no sound at all or runs past `maxSeconds`.
Result<DecodedSound> DecodeAll(SoundDecoder& decoder, double maxSeconds = kMaxDecodedSeconds);

}  // namespace engine
