// OpenAL Soft backend. Clips are decoded once into AL buffers; a clip's buffer is deleted with
// the clip, unless the device went first (it deletes what is left when it closes).
#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/engine/audio/AudioDevice.h"
#include "platform/engine/core/Log.h"

namespace engine {

namespace {

constexpr size_t kOneShotSources = 16;

// Shared between the device and its clips' deleters, so a clip that outlives the device does
// not call into a closed context.
struct BufferOwner {
  bool open = true;
  std::vector<ALuint> buffers;
};

class OpenALAudioDevice final : public AudioDevice {
 public:
  OpenALAudioDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
  ~OpenALAudioDevice() override;

  std::shared_ptr<AudioClip> LoadClip(const std::filesystem::path& file, std::string name) override;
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
  struct Voice {
    ALuint source = 0;
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;
    std::vector<Shot> shots;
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
    alSourcei(source, AL_BUFFER, 0);
  }
  Voice* Find(VoiceId id) {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
  }
  void StopShots(Voice& v);

  ALCdevice* device_;
  ALCcontext* context_;
  std::shared_ptr<BufferOwner> owner_ = std::make_shared<BufferOwner>();
  std::unordered_map<VoiceId, Voice> voices_;
  std::vector<ALuint> freeShotSources_;
  size_t shotSources_ = 0;
  VoiceId nextVoice_ = 1;
};

OpenALAudioDevice::~OpenALAudioDevice() {
  for (auto& [id, v] : voices_) {
    StopShots(v);
    Detach(v.source);
    alDeleteSources(1, &v.source);
  }
  voices_.clear();
  for (ALuint s : freeShotSources_) alDeleteSources(1, &s);
  owner_->open = false;
  if (!owner_->buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(owner_->buffers.size()), owner_->buffers.data());
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(device_);
}

std::shared_ptr<AudioClip> OpenALAudioDevice::LoadClip(const std::filesystem::path& file, std::string name) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (!f) {
    Log::Warningf("Cannot read sound {}: {}", file.string(), sf_strerror(nullptr));
    return nullptr;
  }
  if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0) {
    Log::Warningf("Cannot play sound {}: {} channels at {} Hz, {} frames (mono or stereo wanted)", file.string(),
                  info.channels, info.samplerate, static_cast<long long>(info.frames));
    sf_close(f);
    return nullptr;
  }
  std::vector<short> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  sf_count_t frames = sf_readf_short(f, samples.data(), info.frames);
  sf_close(f);
  samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(info.channels));

  ALuint buffer = 0;
  alGetError();
  alGenBuffers(1, &buffer);
  alBufferData(buffer, info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
               static_cast<ALsizei>(samples.size() * sizeof(short)), info.samplerate);
  if (ALenum err = alGetError(); err != AL_NO_ERROR) {
    Log::Warningf("Cannot load sound {} into OpenAL (error 0x{:x})", file.string(), err);
    if (buffer) alDeleteBuffers(1, &buffer);
    return nullptr;
  }
  owner_->buffers.push_back(buffer);

  std::weak_ptr<BufferOwner> owner = owner_;
  auto clip = std::shared_ptr<AudioClip>(new AudioClip, [owner](AudioClip* c) {
    if (auto o = owner.lock(); o && o->open) {
      std::erase(o->buffers, c->buffer);
      alDeleteBuffers(1, &c->buffer);
    }
    delete c;
  });
  clip->name = std::move(name);
  clip->frequency = info.samplerate;
  clip->channels = info.channels;
  clip->length = static_cast<float>(frames) / static_cast<float>(info.samplerate);
  clip->buffer = buffer;
  return clip;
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
  Detach(v->source);
  alDeleteSources(1, &v->source);
  voices_.erase(id);
}

void OpenALAudioDevice::Play(VoiceId id, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
  Voice* v = Find(id);
  if (!v || !clip) return;
  Detach(v->source);
  v->clip = std::move(clip);
  v->params = params;
  alSourcei(v->source, AL_BUFFER, static_cast<ALint>(v->clip->buffer));
  Apply(v->source, params, params.loop);
  alSourcePlay(v->source);
}

void OpenALAudioDevice::PlayOneShot(VoiceId id, std::shared_ptr<const AudioClip> clip, float volume) {
  Voice* v = Find(id);
  if (!v || !clip) return;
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
  alSourcei(source, AL_BUFFER, static_cast<ALint>(clip->buffer));
  Apply(source, p, false);
  alSourcePlay(source);
  v->shots.push_back(Shot{source, std::move(clip)});
}

void OpenALAudioDevice::Stop(VoiceId id) {
  Voice* v = Find(id);
  if (!v) return;
  alSourceStop(v->source);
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
  Apply(v->source, params, params.loop);
}

bool OpenALAudioDevice::IsPlaying(VoiceId id) const {
  auto it = voices_.find(id);
  if (it == voices_.end()) return false;
  if (State(it->second.source) == AL_PLAYING) return true;
  return std::any_of(it->second.shots.begin(), it->second.shots.end(),
                     [](const Shot& s) { return State(s.source) == AL_PLAYING; });
}

void OpenALAudioDevice::Update(float) {
  // Finished one-shots hand their sources back to the pool.
  for (auto& [id, v] : voices_) {
    std::erase_if(v.shots, [this](Shot& s) {
      if (State(s.source) != AL_STOPPED) return false;
      alSourcei(s.source, AL_BUFFER, 0);
      freeShotSources_.push_back(s.source);
      return true;
    });
  }
}

}  // namespace

namespace {

#ifndef __EMSCRIPTEN__
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

// Without a sound card, OpenAL Soft and the ALSA library each print a screenful of their own
// errors; the game says it once, in its log. A player who sets ALSOFT_LOGLEVEL sees them all.
void QuietDriverLogs() {
  if (std::getenv("ALSOFT_LOGLEVEL")) return;
  setenv("ALSOFT_LOGLEVEL", "0", 0);
#ifndef __EMSCRIPTEN__  // the browser's OpenAL is WebAudio; dlopen would abort there
  // ALSA is loaded by OpenAL on demand; loading it first lets us set its error handler.
  if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaError);
  }
#endif
}

}  // namespace

std::unique_ptr<AudioDevice> OpenOpenALDevice(std::string& error) {
  QuietDriverLogs();
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    error = "no OpenAL output device could be opened";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    error = "OpenAL opened a device but no context on it";
    return nullptr;
  }
  return std::make_unique<OpenALAudioDevice>(device, context);
}

std::unique_ptr<AudioDevice> CreateAudioDevice() {
  std::string error;
  if (auto device = OpenOpenALDevice(error)) return device;
  Log::Warningf("Sound is off: {}; playing on the null audio device", error);
  return std::make_unique<NullAudioDevice>();
}

}  // namespace engine
