#include "platform/engine/audio/SoundDecoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/engine/core/Files.h"

// Declarations only: the implementation is compiled in StbVorbis.cpp, without our warnings.
#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>

namespace engine {
namespace {

constexpr size_t kMaxFileBytes = 64u << 20;
constexpr int kMinFrequency = 8000;
constexpr int kMaxFrequency = 192000;

Status CheckFormat(const std::string& name, int channels, long long frequency) {
  if (channels < 1 || channels > 2) return Fail(fmt::format("{}: {} channels (mono or stereo wanted)", name, channels));
  if (frequency < kMinFrequency || frequency > kMaxFrequency)
    return Fail(fmt::format("{}: sample rate {} Hz (8000 to 192000 wanted)", name, frequency));
  return {};
}

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// A whole OGG stream ends with a page marked end-of-stream that runs exactly to the end of the
// file. A file cut anywhere (inside a page or between two) fails this, before any decoding.
bool OggEndsWhole(const std::string& b) {
  size_t pos = b.size();
  while (pos > 0) {
    pos = b.rfind("OggS", pos - 1);
    if (pos == std::string::npos) return false;
    if (b.size() - pos < 27) continue;
    const size_t segments = static_cast<unsigned char>(b[pos + 26]);
    if (b.size() - pos < 27 + segments) continue;
    size_t end = pos + 27 + segments;
    for (size_t i = 0; i < segments; ++i) end += static_cast<unsigned char>(b[pos + 27 + i]);
    // "OggS" may occur inside packet data; only a page that ends at the file's end is the last.
    if (end != b.size()) continue;
    return b[pos + 4] == 0 && (static_cast<unsigned char>(b[pos + 5]) & 0x04) != 0;
  }
  return false;
}

// The comment header (the second packet) checked before stb_vorbis reads it: this version of
// stb_vorbis trusts its counts and lengths, and a count larger than the packet makes it
// dereference a null list when it gives up. Every length must fit inside the packet.
bool CommentHeaderFits(const std::string& b) {
  constexpr size_t kMaxPacket = 1u << 20;
  constexpr uint32_t kMaxComments = 4096;
  // Page 1 holds the identification header alone; the comment packet starts on page 2.
  size_t at = 0;
  std::string packet;
  bool done = false;
  for (int page = 0; !done; ++page) {
    if (b.size() - at < 27 || b.compare(at, 4, "OggS") != 0) return false;
    const size_t segments = static_cast<unsigned char>(b[at + 26]);
    if (b.size() - at < 27 + segments) return false;
    size_t body = at + 27 + segments;
    for (size_t i = 0; i < segments && !done; ++i) {
      const size_t lace = static_cast<unsigned char>(b[at + 27 + i]);
      if (b.size() - body < lace) return false;
      if (page > 0) {
        packet.append(b, body, lace);
        if (packet.size() > kMaxPacket) return false;
        done = lace < 255;
      }
      body += lace;
    }
    if (page == 0) {
      // Skip the rest of the first page whole.
      size_t size = 27 + segments;
      for (size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(b[at + 27 + i]);
      at += size;
    } else {
      at = body;
    }
  }
  size_t p = 7;  // type byte and "vorbis"
  auto fits = [&](size_t n) { return n <= packet.size() - std::min(p, packet.size()); };
  if (packet.size() < 7 || packet[0] != 3 || packet.compare(1, 6, "vorbis") != 0 || !fits(4)) return false;
  const uint32_t vendor = Le32(packet, p);
  p += 4;
  if (!fits(vendor)) return false;
  p += vendor;
  if (!fits(4)) return false;
  const uint32_t count = Le32(packet, p);
  p += 4;
  if (count > kMaxComments) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!fits(4)) return false;
    const uint32_t length = Le32(packet, p);
    p += 4;
    if (!fits(length)) return false;
    p += length;
  }
  return fits(1) && (packet[p] & 1) != 0;  // the framing bit
}

class VorbisDecoder final : public SoundDecoder {
 public:
  VorbisDecoder(std::shared_ptr<const std::string> bytes, std::vector<char> arena, stb_vorbis* v)
      : bytes_(std::move(bytes)), arena_(std::move(arena)), v_(v) {}
  ~VorbisDecoder() override { stb_vorbis_close(v_); }

  static Result<std::unique_ptr<SoundDecoder>> Open(std::shared_ptr<const std::string> bytes, std::string name) {
    if (!OggEndsWhole(*bytes)) return Fail(name + ": the OGG stream ends before its last page (file cut short?)");
    if (!CommentHeaderFits(*bytes)) return Fail(name + ": the OGG Vorbis comment header is broken");
    // stb_vorbis takes all its memory from an arena of ours: a broken setup header cannot leak
    // (it does with malloc) nor claim more than the largest arena.
    int error = 0;
    stb_vorbis* v = nullptr;
    std::vector<char> arena;
    for (size_t size : {size_t{256} << 10, size_t{1} << 20, size_t{4} << 20}) {
      arena.assign(size, 0);
      stb_vorbis_alloc alloc{arena.data(), static_cast<int>(arena.size())};
      v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                 static_cast<int>(bytes->size()), &error, &alloc);
      if (v || error != VORBIS_outofmem) break;
    }
    if (!v) return Fail(fmt::format("{}: not a readable OGG Vorbis stream (decoder error {})", name, error));
    auto d = std::make_unique<VorbisDecoder>(std::move(bytes), std::move(arena), v);
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    if (Status format = CheckFormat(name, info.channels, info.sample_rate); !format) return Fail(format.error());
    d->name_ = std::move(name);
    d->channels_ = info.channels;
    d->frequency_ = static_cast<int>(info.sample_rate);
    d->declaredFrames_ = stb_vorbis_stream_length_in_samples(v);
    stb_vorbis_get_error(v);  // the length look-up may leave an error behind; reading starts clean
    return std::unique_ptr<SoundDecoder>(std::move(d));
  }

  Result<size_t> Read(std::span<int16_t> out) override {
    const size_t frames = std::min(out.size() / static_cast<size_t>(channels_), size_t{1} << 20);
    if (frames == 0) return size_t{0};
    int got = stb_vorbis_get_samples_short_interleaved(v_, channels_, out.data(), static_cast<int>(frames) * channels_);
    if (got > 0) return static_cast<size_t>(got);
    if (int error = stb_vorbis_get_error(v_); error != VORBIS__no_error)
      return Fail(fmt::format("{}: the OGG Vorbis data is broken (decoder error {})", name_, error));
    return size_t{0};
  }

  Status Rewind() override {
    if (!stb_vorbis_seek_start(v_)) return Fail(name_ + ": cannot go back to the start of the OGG stream");
    return {};
  }

 private:
  std::shared_ptr<const std::string> bytes_;  // stb_vorbis reads from these in place
  std::vector<char> arena_;                   // and keeps its state here
  stb_vorbis* v_;
};

class WavDecoder final : public SoundDecoder {
 public:
  static Result<std::unique_ptr<SoundDecoder>> Open(std::shared_ptr<const std::string> bytes, std::string name) {
    const std::string& b = *bytes;
    auto d = std::make_unique<WavDecoder>();
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
      const std::string id = b.substr(at, 4);
      const size_t declared = Le32(b, at + 4);
      const size_t body = at + 8;
      const size_t size = std::min(declared, b.size() - body);  // a chunk never runs past the file
      if (id == "fmt ") {
        if (size < 16) return Fail(name + ": the WAV format chunk is too short");
        uint16_t format = Le16(b, body);
        if (format == 0xfffe && size >= 26) format = Le16(b, body + 24);  // extensible: its sub-format
        const uint16_t bits = Le16(b, body + 14);
        if (format != 1 || bits != 16) return Fail(name + ": only 16-bit PCM WAV is read");
        d->channels_ = Le16(b, body + 2);
        d->frequency_ = static_cast<int>(Le32(b, body + 4));
        if (Status format_ok = CheckFormat(name, d->channels_, d->frequency_); !format_ok) return Fail(format_ok.error());
        haveFormat = true;
      } else if (id == "data") {
        if (!haveFormat) return Fail(name + ": WAV data before its format chunk");
        d->begin_ = body;
        d->end_ = body + size - size % (2 * static_cast<size_t>(d->channels_));
        d->at_ = d->begin_;
        d->declaredFrames_ = (d->end_ - d->begin_) / (2 * static_cast<size_t>(d->channels_));
        d->name_ = std::move(name);
        d->bytes_ = std::move(bytes);
        return std::unique_ptr<SoundDecoder>(std::move(d));
      }
      at = body + size + (size & 1);
    }
    return Fail(name + ": no WAV data chunk");
  }

  Result<size_t> Read(std::span<int16_t> out) override {
    const size_t frameBytes = 2 * static_cast<size_t>(channels_);
    const size_t frames = std::min(out.size() / static_cast<size_t>(channels_), (end_ - at_) / frameBytes);
    for (size_t i = 0; i < frames * static_cast<size_t>(channels_); ++i)
      out[i] = static_cast<int16_t>(Le16(*bytes_, at_ + 2 * i));
    at_ += frames * frameBytes;
    return frames;
  }

  Status Rewind() override {
    at_ = begin_;
    return {};
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  size_t begin_ = 0, end_ = 0, at_ = 0;
};

}  // namespace

Result<std::unique_ptr<SoundDecoder>> SoundDecoder::Open(std::shared_ptr<const std::string> bytes, std::string name) {
  if (!bytes || bytes->size() > kMaxFileBytes || bytes->size() > INT_MAX)
    return Fail(name + ": missing or larger than 64 MB");
  if (bytes->size() >= 4 && bytes->compare(0, 4, "OggS") == 0) return VorbisDecoder::Open(std::move(bytes), std::move(name));
  if (bytes->size() >= 12 && bytes->compare(0, 4, "RIFF") == 0 && bytes->compare(8, 4, "WAVE") == 0)
    return WavDecoder::Open(std::move(bytes), std::move(name));
  return Fail(name + ": not an OGG Vorbis or WAV file");
}

Result<std::unique_ptr<SoundDecoder>> SoundDecoder::OpenFile(const std::filesystem::path& file) {
  auto text = Files::ReadAll(file, kMaxFileBytes);
  if (!text) return Fail(file.string() + ": cannot be read");
  return Open(std::make_shared<const std::string>(std::move(*text)), file.string());
}

Result<DecodedSound> DecodeAll(SoundDecoder& decoder, double maxSeconds) {
  DecodedSound sound;
  sound.frequency = decoder.frequency();
  sound.channels = decoder.channels();
  const auto channels = static_cast<size_t>(sound.channels);
  const auto maxFrames = static_cast<size_t>(maxSeconds * sound.frequency);
  constexpr size_t kChunkFrames = 16384;
  // The vector grows with what is decoded: the length the file declares decides nothing.
  for (;;) {
    const size_t have = sound.samples.size();
    sound.samples.resize(have + kChunkFrames * channels);
    Result<size_t> got = decoder.Read(std::span<int16_t>(sound.samples).subspan(have));
    if (!got) return Fail(got.error());
    sound.samples.resize(have + *got * channels);
    if (*got == 0) break;
    if (sound.frames() > maxFrames)
      return Fail(fmt::format("{}: longer than {:.0f} s, too long to decode whole", decoder.name(), maxSeconds));
  }
  if (sound.samples.empty()) return Fail(decoder.name() + ": holds no sound");
  sound.samples.shrink_to_fit();
  return sound;
}

}  // namespace engine
