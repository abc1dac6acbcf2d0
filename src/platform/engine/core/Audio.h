#pragma once
/// Audio: clips and the sources that play them through the world's audio device. A short clip
/// is decoded whole when it first plays (or in an idle frame before); a long one (music) is
/// streamed a chunk at a time. The null device decodes exactly as the real one does, plays to
/// nowhere, keeps time and records every request.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/core/Component.h"
#include "platform/engine/core/Result.h"

namespace engine {

class ClipStore;
class SoundDecoder;

/// A sound a device has opened. `buffer` is the device's own id for it.
struct AudioClip {
  std::string name;         // resource path, e.g. "Sounds/horn"
  float length = 0.0f;      // seconds: as decoded once decoded, until then as the file declares
  int frequency = 0;
  int channels = 0;
  uint32_t buffer = 0;
  bool streamed = false;    // decoded as it plays, never whole
};

using VoiceId = uint32_t;

struct VoiceParams {
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// Opens a sound file (its headers; the samples are decoded later). The error names the clip.
  virtual Result<std::shared_ptr<AudioClip>> LoadClip(const std::filesystem::path& file, std::string name) = 0;
  virtual VoiceId CreateVoice() = 0;
  virtual void DestroyVoice(VoiceId voice) = 0;
  /// Starts `clip` from its beginning on the voice.
  virtual void Play(VoiceId voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) = 0;
  /// Plays a clip over whatever the voice plays, without stopping it.
  virtual void PlayOneShot(VoiceId voice, std::shared_ptr<const AudioClip> clip, float volume) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void Pause(VoiceId voice) = 0;
  virtual void Resume(VoiceId voice) = 0;
  virtual void SetParams(VoiceId voice, const VoiceParams& params) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  /// Called once a frame with real elapsed seconds.
  virtual void Update(float realDeltaTime) = 0;
  virtual std::string name() const = 0;
};

/// What the null device was asked, in order.
struct AudioRecord {
  enum class Kind { Play, PlayOneShot, Stop, Pause, Resume };
  Kind kind;
  VoiceId voice;
  std::string clip;
  float volume;
  float pitch;
  bool loop;
  double time;  // the device's own running time, real seconds
};

class NullAudioDevice final : public AudioDevice {
 public:
  NullAudioDevice();
  ~NullAudioDevice() override;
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
  std::string name() const override { return "null"; }

  const std::vector<AudioRecord>& records() const { return records_; }
  void ClearRecords() { records_.clear(); }
  /// The clip the voice plays, or "" when it is silent.
  std::string PlayingClip(VoiceId voice) const;
  VoiceParams Params(VoiceId voice) const;

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;
    double position = 0.0;
    bool playing = false;
    bool paused = false;
    std::vector<double> shotsLeft;  // remaining seconds of one-shots
    std::unique_ptr<SoundDecoder> stream;  // a streamed clip, read as fast as it would play
    double framesOwed = 0.0;
  };
  void Advance(VoiceId id, Voice& v, float dt);
  void Record(AudioRecord::Kind kind, VoiceId voice, const std::string& clip, const VoiceParams& p);

  std::shared_ptr<ClipStore> store_;
  std::unordered_map<VoiceId, Voice> voices_;
  VoiceId nextVoice_ = 1;
  double now_ = 0.0;
  int updates_ = 0;
  std::vector<int16_t> scratch_;
  std::vector<AudioRecord> records_;
};

/// A component that plays clips on one voice of the world's audio device.
class AudioSource : public Component {
 public:
  ~AudioSource() override;

  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<const AudioClip> clip) { clip_ = std::move(clip); }
  float volume() const { return params_.volume; }
  void SetVolume(float v);
  float pitch() const { return params_.pitch; }
  void SetPitch(float p);
  bool loop() const { return params_.loop; }
  void SetLoop(bool loop);
  bool mute() const { return mute_; }
  void SetMute(bool mute);
  bool playOnAwake = false;

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
  bool isPlaying() const;
  VoiceId voice() const { return voice_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  VoiceId EnsureVoice();
  VoiceParams Effective() const;

  std::shared_ptr<const AudioClip> clip_;
  VoiceParams params_;
  bool mute_ = false;
  VoiceId voice_ = 0;
  AudioDevice* device_ = nullptr;
};

}  // namespace engine
