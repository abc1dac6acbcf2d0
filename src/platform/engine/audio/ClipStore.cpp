/*
 * Opens sound files as clips and tracks each one, by id, until it is destroyed. Open leaves a
 * short clip pending with its decoder, and a long one with its file bytes; Ready or
 * DecodeOnePending later decodes a pending clip and passes the samples to upload. The store holds
 * its clips weakly, and each clip's deleter removes its entry. It must itself be owned by a
 * shared_ptr, or those deleters could not reach it.
 */
#include "platform/engine/audio/ClipStore.h"

#include "platform/engine/core/Files.h"
#include "platform/engine/core/Log.h"

namespace engine {

Result<std::shared_ptr<AudioClip>> ClipStore::Open(const std::filesystem::path& file, std::string name) {
  auto text = Files::ReadAll(file);
  if (!text) return Fail(fmt::format("Sound \"{}\" cannot be read from {}", name, file.string()));
  auto bytes = std::make_shared<const std::string>(std::move(*text));
  Result<std::unique_ptr<SoundDecoder>> decoder = SoundDecoder::Open(bytes, file.string());
  if (!decoder) return Fail(fmt::format("Sound \"{}\" will not play: {}", name, decoder.error()));

  const uint32_t id = nextId_++;
  // Weak, so a clip does not keep the store alive, and one that outlives it is simply deleted.
  std::weak_ptr<ClipStore> store = weak_from_this();
  auto clip = std::shared_ptr<AudioClip>(new AudioClip, [store, id](AudioClip* c) {
    if (auto s = store.lock()) s->Forget(id);
    delete c;
  });
  clip->name = name;
  clip->frequency = (*decoder)->frequency();
  clip->channels = (*decoder)->channels();
  clip->length = static_cast<float>((*decoder)->declaredSeconds());
  clip->streamed = (*decoder)->declaredSeconds() > kStreamAfterSeconds;
  clip->buffer = id;

  Entry& e = entries_[id];
  e.clip = clip;
  e.name = std::move(name);
  if (clip->streamed) {
    e.state = State::Streamed;
    // The decoder opened above served only to read the headers; each stream opens its own from
    // these bytes.
    e.bytes = std::move(bytes);
  } else {
    e.decoder = std::move(*decoder);
    pending_.push_back(id);
  }
  return clip;
}

ClipStore::Entry* ClipStore::Find(const AudioClip& clip) {
  auto it = entries_.find(clip.buffer);
  if (it == entries_.end()) return nullptr;
  // Ids are this store's own; a clip made in code may carry any number.
  auto owner = it->second.clip.lock();
  return owner.get() == &clip ? &it->second : nullptr;
}

bool ClipStore::Decode(uint32_t id, Entry& e) {
  Result<DecodedSound> sound = DecodeAll(*e.decoder);
  e.decoder.reset();
  if (sound) {
    // A refused upload turns the sound into an error, so it takes the same Failed branch as a
    // decoding error.
    if (Status taken = upload ? upload(id, *sound) : Status{}; !taken) sound = Fail(taken.error());
  }
  if (!sound) {
    e.state = State::Failed;
    Log::Warningf("Sound \"{}\" will not play: {}", e.name, sound.error());
    return false;
  }
  e.state = State::Ready;
  if (auto clip = e.clip.lock()) clip->length = sound->seconds();  // what decoded, not what was declared
  return true;
}

bool ClipStore::Ready(const AudioClip& clip) {
  Entry* e = Find(clip);
  if (!e) return !clip.streamed;
  if (e->state == State::Pending) return Decode(clip.buffer, *e);
  return e->state == State::Ready;
}

std::unique_ptr<SoundDecoder> ClipStore::OpenStream(const AudioClip& clip) {
  Entry* e = Find(clip);
  if (!e || e->state != State::Streamed) return nullptr;
  Result<std::unique_ptr<SoundDecoder>> decoder = SoundDecoder::Open(e->bytes, e->name);
  if (!decoder) {
    MarkFailed(clip, decoder.error());
    return nullptr;
  }
  return std::move(*decoder);
}

void ClipStore::MarkFailed(const AudioClip& clip, const std::string& why) {
  Entry* e = Find(clip);
  if (!e || e->state == State::Failed) return;
  e->state = State::Failed;
  e->bytes.reset();
  Log::Warningf("Sound \"{}\" will not play: {}", e->name, why);
}

void ClipStore::WarnOnce(const AudioClip& clip, const std::string& what) {
  Entry* e = Find(clip);
  if (!e || e->warned) return;
  e->warned = true;
  Log::Warningf("Sound \"{}\": {}", e->name, what);
}

// Ids stay queued after their clip has played or been destroyed, so stale ones are dropped here.
// With 1 played, 2 destroyed and 3 waiting, one call drops the first two and decodes 3. True means
// a clip was tried, even if it failed.
bool ClipStore::DecodeOnePending() {
  while (!pending_.empty()) {
    const uint32_t id = pending_.front();
    pending_.pop_front();
    auto it = entries_.find(id);
    if (it != entries_.end() && it->second.state == State::Pending) {
      Decode(id, it->second);
      return true;
    }
  }
  return false;
}

void ClipStore::Forget(uint32_t id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  // Read before the erase destroys the entry; only a Ready clip was uploaded and has something to
  // release.
  const bool uploaded = it->second.state == State::Ready;
  entries_.erase(it);
  if (uploaded && release) release(id);
}

}  // namespace engine
