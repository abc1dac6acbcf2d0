/*
 * Keeps the playback state of sound sources and plays them on a device that makes no sound but
 * tracks time. A source creates its voice on first use, then forwards its calls to the device
 * under that id. The device changes voice state at once and logs plays, stops, pauses and resumes,
 * but playback only moves forward in Update. Update also hands the clip store its background
 * decoding. Source and device share only the voice id and the parameters passed with it, so a
 * source must push each later change to a voice it already has.
 */
#include "platform/engine/core/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/audio/ClipStore.h"
#include "platform/engine/audio/SoundDecoder.h"
#include "platform/engine/core/Log.h"
#include "platform/engine/core/World.h"

namespace engine {

namespace {
// The first frames draw the first picture; clips nobody has played yet wait until after them.
constexpr int kQuietUpdates = 3;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Null device: no sound, but the same decoding as the real device (a broken file fails here as
// it would there) and real clip lengths, so is-playing behaves as it would.

NullAudioDevice::NullAudioDevice() : store_(std::make_shared<ClipStore>()) {}
NullAudioDevice::~NullAudioDevice() = default;

Result<std::shared_ptr<AudioClip>> NullAudioDevice::LoadClip(const std::filesystem::path& file, std::string name) {
  return store_->Open(file, std::move(name));
}

VoiceId NullAudioDevice::CreateVoice() {
  // Ids count up and are not reused after DestroyVoice, so a stale id finds no voice and the calls
  // below ignore it.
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
  std::unique_ptr<SoundDecoder> stream;
  // Both checks come before the voice is touched: if the clip cannot be opened or made ready,
  // whatever the voice was playing carries on and nothing is recorded.
  if (clip->streamed ? !(stream = store_->OpenStream(*clip)) : !store_->Ready(*clip)) return;
  v.stream = std::move(stream);
  v.framesOwed = 0.0;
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
  if (clip->streamed) {
    store_->WarnOnce(*clip, "a streamed clip cannot play as a one-shot");
    return;
  }
  if (!store_->Ready(*clip)) return;
  // A one-shot is kept only as its remaining seconds, so several can overlap on a voice beside its
  // main clip. On a paused voice it waits for Resume.
  it->second.shotsLeft.push_back(clip->length);
  VoiceParams p = it->second.params;
  p.volume = volume;
  Record(AudioRecord::Kind::PlayOneShot, voice, clip->name, p);
}

// The clip pointer stays, so the record can still name it. Clearing the pause flag makes a later
// Resume do nothing.
void NullAudioDevice::Stop(VoiceId voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.playing = false;
  it->second.paused = false;
  it->second.position = 0.0;
  it->second.shotsLeft.clear();
  it->second.stream.reset();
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

void NullAudioDevice::Advance(VoiceId, Voice& v, float dt) {
  // The floor keeps time moving forward even with a zero or negative pitch.
  const double step = dt * std::max(0.01f, v.params.pitch);
  if (!v.stream) {
    v.position += step;
    if (v.position >= v.clip->length) {
      // With a length of 2.0 s, a position of 2.4 wraps to 0.4. A zero length must not reach fmod,
      // which would give NaN.
      if (v.params.loop && v.clip->length > 0)
        v.position = std::fmod(v.position, static_cast<double>(v.clip->length));
      else
        v.playing = false;
    }
    return;
  }
  // A stream is decoded as fast as it plays, so its end and its failures come when they would.
  SoundDecoder& d = *v.stream;
  // The fraction of a frame left over is carried to the next update, so rounding does not build
  // up. At 44100 Hz and pitch 1, a step of 0.125 s owes 5512.5 frames: reads of up to 4096 and
  // 1416 leave 0.5.
  v.framesOwed += step * d.frequency();
  scratch_.resize(4096 * static_cast<size_t>(d.channels()));
  bool rewound = false;
  while (v.framesOwed >= 1.0) {
    const auto want = std::min<size_t>(static_cast<size_t>(v.framesOwed), 4096);
    Result<size_t> got = d.Read(std::span<int16_t>(scratch_).first(want * static_cast<size_t>(d.channels())));
    Status rewind;
    if (got && *got > 0) {
      v.framesOwed -= static_cast<double>(*got);
      v.position += static_cast<double>(*got) / d.frequency();
      rewound = false;
      continue;
    }
    // An empty read is the normal end of the stream. Only a loop rewinds, and a read that brings
    // frames clears the flag, so one long step can pass the end several times.
    if (got && v.params.loop && !rewound && (rewind = d.Rewind())) {
      rewound = true;  // a second empty read in a row means the stream holds nothing
      v.position = 0.0;
      continue;
    }
    // A plain end without looping reaches here with both results good, so the clip is marked
    // failed only on a broken read or rewind.
    if (!got) store_->MarkFailed(*v.clip, got.error());
    else if (!rewind) store_->MarkFailed(*v.clip, rewind.error());
    v.playing = false;
    v.stream.reset();
    return;
  }
}

void NullAudioDevice::Update(float dt) {
  now_ += dt;
  for (auto& [id, v] : voices_) {
    if (v.playing && !v.paused && v.clip) Advance(id, v, dt);
    if (!v.paused)
      for (double& left : v.shotsLeft) left -= dt;
    std::erase_if(v.shotsLeft, [](double left) { return left <= 0.0; });
  }
  // The counter rises before the test, so a count of 3 still skips decoding and 4 is the first
  // that allows it. At most one decode call is made per update.
  if (++updates_ > kQuietUpdates) store_->DecodeOnePending();
}

// Unlike IsPlaying, this still names the clip while the voice is paused, and it ignores one-shots.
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
  // The device is called through a stored pointer, so it must outlive every source that has a
  // voice.
  if (voice_ && device_) device_->DestroyVoice(voice_);
}

VoiceId AudioSource::EnsureVoice() {
  if (!voice_) {
    device_ = &world().audio();
    voice_ = device_->CreateVoice();
  }
  return voice_;
}

// Mute is applied to a copy, so the set volume survives and returns on unmuting.
VoiceParams AudioSource::Effective() const {
  VoiceParams p = params_;
  if (mute_) p.volume = 0.0f;
  return p;
}

void AudioSource::SetVolume(float v) {
  params_.volume = std::clamp(v, 0.0f, 1.0f);
  // Before a voice exists the value is only stored; Play passes it on later.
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

// Runs on every enable, not just the first. Play checks isActiveAndEnabled(), so that must already
// be true here or nothing starts.
void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

// This drops the position and any one-shots, so enabling again starts from the beginning or stays
// silent.
void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
