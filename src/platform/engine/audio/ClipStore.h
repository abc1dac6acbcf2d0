#pragma once
// The clips one audio device has opened (internal to the audio devices). A short clip is
// decoded whole the first time it plays, or in an idle frame before that; a long one is
// streamed and never decoded whole. A clip that fails is warned about once, naming it, and
// plays nothing from then on.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/engine/audio/SoundDecoder.h"
#include "platform/engine/core/Audio.h"

namespace engine {

/// Clips whose file declares more than this many seconds are streamed.
inline constexpr double kStreamAfterSeconds = 10.0;

class ClipStore : public std::enable_shared_from_this<ClipStore> {
 public:
  /// Hands a decoded clip to the device (an OpenAL buffer, say); a failure leaves the clip out.
  std::function<Status(uint32_t id, const DecodedSound&)> upload;
  /// Called when a clip the store opened is destroyed, to free what `upload` made.
  std::function<void(uint32_t id)> release;

  /// Opens the file's headers only. Until the clip is decoded its length is the one the file
  /// declares. The clip's `buffer` is its id in this store.
  Result<std::shared_ptr<AudioClip>> Open(const std::filesystem::path& file, std::string name);
  /// Decodes a whole clip if it is not yet; false when it cannot play (warned once). Clips made
  /// in code, not by this store, are always ready.
  bool Ready(const AudioClip& clip);
  /// A decoder at the start of a streamed clip; nullptr when it cannot play (warned once).
  std::unique_ptr<SoundDecoder> OpenStream(const AudioClip& clip);
  /// A failure found while playing: warned once, and the clip plays nothing afterwards.
  void MarkFailed(const AudioClip& clip, const std::string& why);
  /// Warns once per clip that `what` cannot be done with it.
  void WarnOnce(const AudioClip& clip, const std::string& what);
  /// Decodes one clip that has not played yet; false when none is left.
  bool DecodeOnePending();

 private:
  enum class State { Pending, Ready, Streamed, Failed };
  struct Entry {
    std::weak_ptr<AudioClip> clip;
    std::string name;
    State state = State::Pending;
    std::unique_ptr<SoundDecoder> decoder;      // a pending clip's decoder, past its headers
    std::shared_ptr<const std::string> bytes;  // a streamed clip's file, shared by its streams
    bool warned = false;
  };
  Entry* Find(const AudioClip& clip);
  bool Decode(uint32_t id, Entry& e);
  void Forget(uint32_t id);

  std::unordered_map<uint32_t, Entry> entries_;
  std::deque<uint32_t> pending_;
  uint32_t nextId_ = 1;
};

}  // namespace engine
