// OpenAL backend (OpenAL Soft on desktop, emscripten's OpenAL in the browser). Short clips are
// decoded whole into one AL buffer when first played; streamed clips feed a small queue of
// buffers on their voice, refilled every frame, and loop by going back to the start of the
// decoder, so the loop has no gap.
#include <AL/al.h>
#include <AL/alc.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/engine/audio/AudioDevice.h"
#include "platform/engine/audio/ClipStore.h"
#include "platform/engine/core/Log.h"

namespace engine {

namespace {

constexpr size_t kOneShotSources = 16;
// Four buffers of 8192 frames keep about 0.75 s queued at 44.1 kHz: a slow frame does not
// starve the music, and a pause or a stop takes effect at once.
constexpr size_t kStreamBuffers = 4;
constexpr size_t kStreamFrames = 8192;
// The first frames draw the first picture; clips nobody has played yet wait until after them.
constexpr int kQuietUpdates = 3;

ALenum FormatOf(int channels) { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

class OpenALAudioDevice final : public AudioDevice {
 public:
  OpenALAudioDevice(ALCdevice* device, ALCcontext* context);
  ~OpenALAudioDevice() override;

  Result<std::shared_ptr<AudioClip>> LoadClip(const std::filesystem::path& file, std::string name) override;
  VoiceId CreateVoice() override;
  void DestroyVoice(VoiceId voice) override;
  void Play(VoiceId voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) override;
  void PlayOneShot(VoiceId voice, std::shared_ptr<const AudioClip> clip, float volume) override;
  void Stop(VoiceId voice) override;
  void Pause(VoiceId voice) override;
  void Resume(VoiceId voice) override;
  void SetParams(VoiceId voice, const VoiceParams& params) override;
  bool IsPlaying(VoiceId voice) const override;
  void Update(float realDeltaTime) override;
  std::string name() const override { return "openal"; }

 private:
  struct Shot {
    ALuint source;
    std::shared_ptr<const AudioClip> clip;
  };
  // A streamed clip playing on a voice: its decoder and the buffers queued on the source.
  struct Stream {
    std::unique_ptr<SoundDecoder> decoder;
    std::array<ALuint, kStreamBuffers> buffers{};
    bool ended = false;  // nothing more to queue; the voice ends when the queue has played
    ~Stream() { alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data()); }
  };
  struct Voice {
    ALuint source = 0;
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;
    std::vector<Shot> shots;
    std::unique_ptr<Stream> stream;
  };
  static ALint State(ALuint source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
  }
  static void Apply(ALuint source, const VoiceParams& p, bool loop) {
    alSourcef(source, AL_GAIN, std::clamp(p.volume, 0.0f, 1.0f));
    alSourcef(source, AL_PITCH, std::clamp(p.pitch, 0.01f, 4.0f));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
  static void Detach(ALuint source) {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);  // on a stopped source this also empties its queue
  }
  ALuint BufferOf(const AudioClip& clip) const {
    auto it = buffers_.find(clip.buffer);
    return it == buffers_.end() ? 0 : it->second;
  }
  void EndStream(Voice& v) {
    Detach(v.source);
    v.stream.reset();
  }
  bool Fill(Voice& v, ALuint buffer);
  void Feed(Voice& v);
  Voice* Find(VoiceId id) {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
  }
  void StopShots(Voice& v);

  ALCdevice* device_;
  ALCcontext* context_;
  std::shared_ptr<ClipStore> store_ = std::make_shared<ClipStore>();
  std::unordered_map<uint32_t, ALuint> buffers_;  // clip id -> its decoded samples
  std::unordered_map<VoiceId, Voice> voices_;
  std::vector<int16_t> chunk_;
  int updates_ = 0;
  std::vector<ALuint> freeShotSources_;
  size_t shotSources_ = 0;
  VoiceId nextVoice_ = 1;
};

OpenALAudioDevice::OpenALAudioDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
  store_->upload = [this](uint32_t id, const DecodedSound& sound) -> Status {
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, FormatOf(sound.channels), sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(int16_t)), sound.frequency);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
      if (buffer) alDeleteBuffers(1, &buffer);
      return Fail(fmt::format("OpenAL refused its samples (error 0x{:x})", err));
    }
    buffers_[id] = buffer;
    return {};
  };
  store_->release = [this](uint32_t id) {
    auto it = buffers_.find(id);
    if (it == buffers_.end()) return;
    alDeleteBuffers(1, &it->second);
    buffers_.erase(it);
  };
}

OpenALAudioDevice::~OpenALAudioDevice() {
  for (auto& [id, v] : voices_) {
    StopShots(v);
    EndStream(v);
    alDeleteSources(1, &v.source);
  }
  voices_.clear();
  for (ALuint s : freeShotSources_) alDeleteSources(1, &s);
  // Clips may outlive the device: from here on their deleters find no store to call back.
  store_.reset();
  for (auto& [id, buffer] : buffers_) alDeleteBuffers(1, &buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(device_);
}

Result<std::shared_ptr<AudioClip>> OpenALAudioDevice::LoadClip(const std::filesystem::path& file, std::string name) {
  return store_->Open(file, std::move(name));
}

VoiceId OpenALAudioDevice::CreateVoice() {
  ALuint source = 0;
  alGetError();
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) {
    Log::Warning("OpenAL has no more sources; a sound will stay silent");
    return 0;
  }
  // Sounds are not placed in space: every voice plays at the listener.
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0, 0, 0);
  VoiceId id = nextVoice_++;
  voices_[id].source = source;
  return id;
}

void OpenALAudioDevice::StopShots(Voice& v) {
  for (Shot& s : v.shots) {
    Detach(s.source);
    freeShotSources_.push_back(s.source);
  }
  v.shots.clear();
}

void OpenALAudioDevice::DestroyVoice(VoiceId id) {
  Voice* v = Find(id);
  if (!v) return;
  StopShots(*v);
  EndStream(*v);
  alDeleteSources(1, &v->source);
  voices_.erase(id);
}

void OpenALAudioDevice::Play(VoiceId id, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
  Voice* v = Find(id);
  if (!v || !clip) return;
  EndStream(*v);
  if (clip->streamed) {
    auto stream = std::make_unique<Stream>();
    stream->decoder = store_->OpenStream(*clip);
    if (!stream->decoder) return;
    alGetError();
    alGenBuffers(static_cast<ALsizei>(kStreamBuffers), stream->buffers.data());
    if (alGetError() != AL_NO_ERROR) {
      stream->buffers = {};
      store_->WarnOnce(*clip, "OpenAL has no buffers left to stream it");
      return;
    }
    v->stream = std::move(stream);
    v->clip = std::move(clip);
    v->params = params;
    Apply(v->source, params, false);  // the decoder loops, not the source
    Feed(*v);
    alSourcePlay(v->source);
    return;
  }
  if (!store_->Ready(*clip)) return;
  ALuint buffer = BufferOf(*clip);
  if (!buffer) return;  // a clip made in code has no samples to play
  v->clip = std::move(clip);
  v->params = params;
  alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buffer));
  Apply(v->source, params, params.loop);
  alSourcePlay(v->source);
}

bool OpenALAudioDevice::Fill(Voice& v, ALuint buffer) {
  Stream& s = *v.stream;
  SoundDecoder& d = *s.decoder;
  const auto channels = static_cast<size_t>(d.channels());
  chunk_.resize(kStreamFrames * channels);
  size_t frames = 0;
  bool rewound = false;
  while (frames < kStreamFrames) {
    Result<size_t> got = d.Read(std::span<int16_t>(chunk_).subspan(frames * channels));
    if (!got) {
      store_->MarkFailed(*v.clip, got.error());
      break;
    }
    if (*got > 0) {
      frames += *got;
      rewound = false;
      continue;
    }
    // The end: a looping voice goes on from the first frame in the same buffer, so no gap.
    if (!v.params.loop || rewound) break;
    if (Status back = d.Rewind(); !back) {
      store_->MarkFailed(*v.clip, back.error());
      break;
    }
    rewound = true;
  }
  if (frames < kStreamFrames) s.ended = true;
  if (frames == 0) return false;
  alBufferData(buffer, FormatOf(d.channels()), chunk_.data(), static_cast<ALsizei>(frames * channels * sizeof(int16_t)),
               d.frequency());
  alSourceQueueBuffers(v.source, 1, &buffer);
  return true;
}

void OpenALAudioDevice::Feed(Voice& v) {
  Stream& s = *v.stream;
  ALint queued = 0;
  alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
  if (queued == 0) {
    for (ALuint buffer : s.buffers)
      if (s.ended || !Fill(v, buffer)) break;
    return;
  }
  ALint processed = 0;
  alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
  for (ALint i = 0; i < processed; ++i) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(v.source, 1, &buffer);
    if (!s.ended) Fill(v, buffer);
  }
}

void OpenALAudioDevice::PlayOneShot(VoiceId id, std::shared_ptr<const AudioClip> clip, float volume) {
  Voice* v = Find(id);
  if (!v || !clip) return;
  if (clip->streamed) {
    store_->WarnOnce(*clip, "a streamed clip cannot play as a one-shot");
    return;
  }
  if (!store_->Ready(*clip)) return;
  const ALuint samples = BufferOf(*clip);
  if (!samples) return;
  ALuint source = 0;
  if (!freeShotSources_.empty()) {
    source = freeShotSources_.back();
    freeShotSources_.pop_back();
  } else if (shotSources_ < kOneShotSources) {
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return;
    ++shotSources_;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
  } else {
    return;  // every pooled source is busy: drop this one-shot rather than cut another
  }
  VoiceParams p = v->params;
  p.volume = volume;
  alSourcei(source, AL_BUFFER, static_cast<ALint>(samples));
  Apply(source, p, false);
  alSourcePlay(source);
  v->shots.push_back(Shot{source, std::move(clip)});
}

void OpenALAudioDevice::Stop(VoiceId id) {
  Voice* v = Find(id);
  if (!v) return;
  alSourceStop(v->source);
  EndStream(*v);
  StopShots(*v);
}

void OpenALAudioDevice::Pause(VoiceId id) {
  Voice* v = Find(id);
  if (!v) return;
  if (State(v->source) == AL_PLAYING) alSourcePause(v->source);
  for (Shot& s : v->shots)
    if (State(s.source) == AL_PLAYING) alSourcePause(s.source);
}

void OpenALAudioDevice::Resume(VoiceId id) {
  Voice* v = Find(id);
  if (!v) return;
  if (State(v->source) == AL_PAUSED) alSourcePlay(v->source);
  for (Shot& s : v->shots)
    if (State(s.source) == AL_PAUSED) alSourcePlay(s.source);
}

void OpenALAudioDevice::SetParams(VoiceId id, const VoiceParams& params) {
  Voice* v = Find(id);
  if (!v) return;
  v->params = params;
  Apply(v->source, params, params.loop && !v->stream);
}

bool OpenALAudioDevice::IsPlaying(VoiceId id) const {
  auto it = voices_.find(id);
  if (it == voices_.end()) return false;
  if (State(it->second.source) == AL_PLAYING) return true;
  // A stream that ran dry for a frame is restarted in Update: it still plays.
  if (const Stream* s = it->second.stream.get(); s && State(it->second.source) == AL_STOPPED && !s->ended) return true;
  return std::any_of(it->second.shots.begin(), it->second.shots.end(),
                     [](const Shot& s) { return State(s.source) == AL_PLAYING; });
}

void OpenALAudioDevice::Update(float) {
  for (auto& [id, v] : voices_) {
    if (v.stream) {
      const ALint state = State(v.source);
      if (state != AL_PAUSED) Feed(v);
      ALint queued = 0;
      alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
      if (queued == 0) {
        EndStream(v);  // played to its end (or failed)
      } else if (state == AL_STOPPED) {
        alSourcePlay(v.source);  // the queue ran dry during a long frame: go on
      }
    }
    // Finished one-shots hand their sources back to the pool.
    std::erase_if(v.shots, [this](Shot& s) {
      if (State(s.source) != AL_STOPPED) return false;
      alSourcei(s.source, AL_BUFFER, 0);
      freeShotSources_.push_back(s.source);
      return true;
    });
  }
  if (++updates_ > kQuietUpdates) store_->DecodeOnePending();
}

}  // namespace

namespace {

// Without a sound card, OpenAL Soft and the ALSA library each print a screenful of their own
// errors while the device opens; the game says it once, in its log. A player who sets
// ALSOFT_LOGLEVEL sees them all. Holding stderr for the call works the same on every platform.
class QuietDriverLogs {
 public:
  QuietDriverLogs() {
    if (std::getenv("ALSOFT_LOGLEVEL")) return;
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietDriverLogs() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietDriverLogs(const QuietDriverLogs&) = delete;
  QuietDriverLogs& operator=(const QuietDriverLogs&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

Result<std::unique_ptr<AudioDevice>> OpenOpenALDevice() {
  ALCdevice* device = nullptr;
  {
    QuietDriverLogs quiet;
    device = alcOpenDevice(nullptr);
  }
  if (!device) return Fail("no OpenAL output device could be opened");
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return Fail("OpenAL opened a device but no context on it");
  }
  return std::unique_ptr<AudioDevice>(std::make_unique<OpenALAudioDevice>(device, context));
}

std::unique_ptr<AudioDevice> CreateAudioDevice() {
  Result<std::unique_ptr<AudioDevice>> device = OpenOpenALDevice();
  if (device) return std::move(*device);
  Log::Warningf("Sound is off: {}; playing on the null audio device", device.error());
  return std::make_unique<NullAudioDevice>();
}

}  // namespace engine
