#include "platform/engine/core/Audio.h"

#include <sndfile.h>

#include <algorithm>

#include "platform/engine/core/Log.h"
#include "platform/engine/core/World.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Null device: no sound, but real clip lengths, so is-playing behaves as it would.

std::shared_ptr<AudioClip> NullAudioDevice::LoadClip(const std::filesystem::path& file, std::string name) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (!f) {
    Log::Warningf("Cannot read sound {}: {}", file.string(), sf_strerror(nullptr));
    return nullptr;
  }
  sf_close(f);
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->frequency = info.samplerate;
  clip->channels = info.channels;
  clip->length = info.samplerate > 0 ? static_cast<float>(info.frames) / static_cast<float>(info.samplerate) : 0.0f;
  clip->buffer = nextBuffer_++;
  return clip;
}

VoiceId NullAudioDevice::CreateVoice() {
  VoiceId id = nextVoice_++;
  voices_[id] = Voice{};
  return id;
}

void NullAudioDevice::DestroyVoice(VoiceId voice) { voices_.erase(voice); }

void NullAudioDevice::Record(AudioRecord::Kind kind, VoiceId voice, const std::string& clip, const VoiceParams& p) {
  records_.push_back(AudioRecord{kind, voice, clip, p.volume, p.pitch, p.loop, now_});
}

void NullAudioDevice::Play(VoiceId voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
  auto it = voices_.find(voice);
  if (it == voices_.end() || !clip) return;
  Voice& v = it->second;
  v.clip = std::move(clip);
  v.params = params;
  v.position = 0.0;
  v.playing = true;
  v.paused = false;
  Record(AudioRecord::Kind::Play, voice, v.clip->name, params);
}

void NullAudioDevice::PlayOneShot(VoiceId voice, std::shared_ptr<const AudioClip> clip, float volume) {
  auto it = voices_.find(voice);
  if (it == voices_.end() || !clip) return;
  it->second.shotsLeft.push_back(clip->length);
  VoiceParams p = it->second.params;
  p.volume = volume;
  Record(AudioRecord::Kind::PlayOneShot, voice, clip->name, p);
}

void NullAudioDevice::Stop(VoiceId voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.playing = false;
  it->second.paused = false;
  it->second.position = 0.0;
  it->second.shotsLeft.clear();
  Record(AudioRecord::Kind::Stop, voice, it->second.clip ? it->second.clip->name : "", it->second.params);
}

void NullAudioDevice::Pause(VoiceId voice) {
  auto it = voices_.find(voice);
  // One-shots play on the voice, so pausing it holds them too (as the OpenAL device does).
  if (it == voices_.end() || (!it->second.playing && it->second.shotsLeft.empty())) return;
  it->second.paused = true;
  Record(AudioRecord::Kind::Pause, voice, it->second.clip ? it->second.clip->name : "", it->second.params);
}

void NullAudioDevice::Resume(VoiceId voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end() || !it->second.paused) return;
  it->second.paused = false;
  Record(AudioRecord::Kind::Resume, voice, it->second.clip ? it->second.clip->name : "", it->second.params);
}

void NullAudioDevice::SetParams(VoiceId voice, const VoiceParams& params) {
  auto it = voices_.find(voice);
  if (it != voices_.end()) it->second.params = params;
}

bool NullAudioDevice::IsPlaying(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return false;
  const Voice& v = it->second;
  return !v.paused && (v.playing || !v.shotsLeft.empty());
}

void NullAudioDevice::Update(float dt) {
  now_ += dt;
  for (auto& [id, v] : voices_) {
    if (v.playing && !v.paused && v.clip) {
      v.position += dt * std::max(0.01f, v.params.pitch);
      if (v.position >= v.clip->length) {
        if (v.params.loop && v.clip->length > 0)
          v.position = std::fmod(v.position, static_cast<double>(v.clip->length));
        else
          v.playing = false;
      }
    }
    if (!v.paused)
      for (double& left : v.shotsLeft) left -= dt;
    std::erase_if(v.shotsLeft, [](double left) { return left <= 0.0; });
  }
}

std::string NullAudioDevice::PlayingClip(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end() || !it->second.playing || !it->second.clip) return "";
  return it->second.clip->name;
}

VoiceParams NullAudioDevice::Params(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? VoiceParams{} : it->second.params;
}

// ---------------------------------------------------------------------------------------------
// AudioSource

AudioSource::~AudioSource() {
  if (voice_ && device_) device_->DestroyVoice(voice_);
}

VoiceId AudioSource::EnsureVoice() {
  if (!voice_) {
    device_ = &world().audio();
    voice_ = device_->CreateVoice();
  }
  return voice_;
}

VoiceParams AudioSource::Effective() const {
  VoiceParams p = params_;
  if (mute_) p.volume = 0.0f;
  return p;
}

void AudioSource::SetVolume(float v) {
  params_.volume = std::clamp(v, 0.0f, 1.0f);
  if (voice_) device_->SetParams(voice_, Effective());
}

void AudioSource::SetPitch(float p) {
  params_.pitch = p;
  if (voice_) device_->SetParams(voice_, Effective());
}

void AudioSource::SetLoop(bool loop) {
  params_.loop = loop;
  if (voice_) device_->SetParams(voice_, Effective());
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  if (voice_) device_->SetParams(voice_, Effective());
}

void AudioSource::Play() {
  if (!clip_ || !isActiveAndEnabled()) return;
  device_ = &world().audio();
  device_->Play(EnsureVoice(), clip_, Effective());
}

void AudioSource::Stop() {
  if (voice_) device_->Stop(voice_);
}

void AudioSource::Pause() {
  if (voice_) device_->Pause(voice_);
}

void AudioSource::UnPause() {
  if (voice_) device_->Resume(voice_);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (!clip || !isActiveAndEnabled()) return;
  EnsureVoice();
  device_->PlayOneShot(voice_, std::move(clip), mute_ ? 0.0f : params_.volume * volumeScale);
}

bool AudioSource::isPlaying() const { return voice_ && device_->IsPlaying(voice_); }

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
