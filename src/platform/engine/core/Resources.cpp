/*
 * Loads JSON resources and sound clips by path, caches them, and builds objects from them.
 * ResourceCache belongs to a world and holds the loaded data, while the table of builders is
 * shared by the whole process. Instantiate looks up the builder for a resource's kind and runs it
 * inside a World::BuildScope, so a kind must be registered before its resources are instantiated.
 */
#include "platform/engine/core/Resources.h"

#include "platform/engine/core/Audio.h"
#include "platform/engine/core/Files.h"
#include "platform/engine/core/Json.h"
#include "platform/engine/core/Log.h"
#include "platform/engine/core/World.h"

namespace engine {
namespace {
// Level and car templates are a few hundred KB at most and nest a dozen levels.
constexpr JsonLimits kLimits{size_t{16} << 20, 64};

std::map<std::string, Instantiator, std::less<>>& Kinds() {
  // A function-local static is created on first use, so builders can also be registered during
  // static initialisation.
  static std::map<std::string, Instantiator, std::less<>> kinds;
  return kinds;
}

bool IsSafePath(std::string_view path) {
  // Resource paths are relative names inside assets/, never a way out of it.
  if (path.empty() || path.front() == '/') return false;
  size_t start = 0;
  // The bound is inclusive so that a trailing slash is seen as an empty last part: "Cars/" ends
  // with start at 5, equal to the size, and is refused, as is "Cars//Car2".
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}
}  // namespace

std::shared_ptr<const Resource> ResourceCache::Load(std::string_view path) {
  // Only successful loads are stored, so a missing or broken file is looked up and reported again
  // on the next call.
  if (auto it = data_.find(path); it != data_.end()) return it->second;
  if (!IsSafePath(path)) {
    Log::Warningf("Resource path \"{}\" is not a name inside assets/", path);
    return nullptr;
  }
  std::filesystem::path file = root_ / (std::string(path) + ".json");
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    Log::Warningf("Resource \"{}\" not found ({})", path, file.string());
    return nullptr;
  }
  Result<Json> doc = ReadJsonFile(file, kLimits);
  if (!doc) {
    // Without a current world there is nothing to record the broken asset, so the error goes to
    // the log.
    if (World* world = World::TryCurrent())
      world->FailAsset(doc.error());
    else
      Log::Error(doc.error());
    return nullptr;
  }
  auto res = std::make_shared<Resource>();
  res->path = std::string(path);
  res->file = file;
  // Must run before the next statement moves the document away. A kind that is absent or not a
  // string stays "".
  if (doc->is_object() && doc->contains("kind") && (*doc)["kind"].is_string()) res->kind = (*doc)["kind"].get<std::string>();
  res->data = std::make_shared<const Json>(std::move(*doc));
  data_.emplace(std::string(path), res);
  return res;
}

std::shared_ptr<const AudioClip> ResourceCache::LoadAudioClip(std::string_view path) {
  // Failures are cached too: a broken clip is reported once, however often it is asked for.
  if (auto it = clips_.find(path); it != clips_.end()) return it->second;
  // Inserts a null entry first, so each early return below leaves the failure cached. The
  // reference stays valid because map insertions do not move entries.
  std::shared_ptr<const AudioClip>& slot = clips_[std::string(path)];
  if (!IsSafePath(path)) {
    Log::Warningf("Sound path \"{}\" is not a name inside assets/", path);
    return nullptr;
  }
  // An .ogg file takes precedence; if it exists but cannot be loaded, the .wav is not tried.
  for (const char* ext : {".ogg", ".wav"}) {
    std::filesystem::path file = root_ / (std::string(path) + ext);
    if (!Files::Exists(file)) continue;
    Result<std::shared_ptr<AudioClip>> clip = World::Current().audio().LoadClip(file, std::string(path));
    if (!clip) {
      Log::Warning(clip.error());
      return nullptr;
    }
    slot = std::move(*clip);
    return slot;
  }
  Log::Warningf("Sound \"{}\" not found under {}", path, root_.string());
  return nullptr;
}

void ResourceCache::Clear() {
  // Callers that still hold a shared pointer keep their data; later loads read the files again.
  data_.clear();
  clips_.clear();
}

std::shared_ptr<const Resource> Resources::Load(std::string_view path) { return World::Current().resources().Load(path); }

std::shared_ptr<const AudioClip> Resources::LoadAudioClip(std::string_view path) {
  return World::Current().resources().LoadAudioClip(path);
}

std::filesystem::path Resources::PathOf(std::string_view path, std::string_view extension) {
  return World::Current().resources().root() / (std::string(path) + std::string(extension));
}

void Resources::RegisterKind(std::string kind, Instantiator instantiator) {
  Kinds()[std::move(kind)] = std::move(instantiator);
}

const Instantiator* Resources::FindKind(std::string_view kind) {
  auto it = Kinds().find(kind);
  // The pointer leads into the table, so registering the same kind again changes the builder it
  // refers to.
  return it == Kinds().end() ? nullptr : &it->second;
}

GameObject* Instantiate(const Resource& resource, Transform* parent) {
  const Instantiator* make = Resources::FindKind(resource.kind);
  // A resource without a kind ends here too, unless a builder is registered for "".
  if (!make) {
    World::Current().FailAsset(fmt::format("{}: no builder for kind \"{}\"", resource.file.string(), resource.kind));
    return nullptr;
  }
  World::BuildScope scope(World::Current());
  return (*make)(resource, parent);
}

GameObject* Instantiate(const Resource& resource, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
  // The pose is set inside the same build scope, before any Awake sees the object.
  World::BuildScope scope(World::Current());
  // The call opens a scope of its own, nested in the one above, which stays open until the pose is
  // set.
  GameObject* root = Instantiate(resource, parent);
  if (root) root->transform().SetPositionAndRotation(position, rotation);
  return root;
}

}  // namespace engine
