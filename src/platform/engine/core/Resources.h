#pragma once
/// Resources by path under assets/: "Cars/Car2" is assets/Cars/Car2.json. Loaded data is
/// cached. A resource's "kind" names the builder that Instantiate uses to make its objects.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/core/Math.h"

namespace engine {

class GameObject;
class Transform;
struct AudioClip;

struct Resource {
  std::string path;             // "Cars/Car2"
  std::filesystem::path file;   // assets/Cars/Car2.json
  std::string kind;             // the JSON member "kind", or "" when absent
  /// The parsed text; include platform/engine/core/Json.h to read it.
  std::shared_ptr<const nlohmann::ordered_json> data;
};

/// Builds the objects a resource describes; returns the root, or nullptr with a logged reason.
using Instantiator = std::function<GameObject*(const Resource&, Transform* parent)>;

class ResourceCache {
 public:
  explicit ResourceCache(std::filesystem::path root) : root_(std::move(root)) {}
  std::shared_ptr<const Resource> Load(std::string_view path);
  std::shared_ptr<const AudioClip> LoadAudioClip(std::string_view path);
  void Clear();
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::shared_ptr<const Resource>, std::less<>> data_;
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
};

class Resources {
 public:
  /// The resource at `path`; nullptr with a warning when there is no such file. A file that is
  /// there but cannot be used (unreadable, not JSON, too large or too deep) is a broken asset:
  /// nullptr, and World::FailAsset with the file and the reason.
  static std::shared_ptr<const Resource> Load(std::string_view path);
  /// A sound: "Sounds/horn" is assets/Sounds/horn.ogg (or .wav); nullptr when it is missing or
  /// cannot be opened, warned about once (the failure is cached like the clip).
  static std::shared_ptr<const AudioClip> LoadAudioClip(std::string_view path);
  /// The file that a resource path names, with extension.
  static std::filesystem::path PathOf(std::string_view path, std::string_view extension = ".json");
  /// Registers the builder for a kind (process-wide; later registrations replace earlier ones).
  static void RegisterKind(std::string kind, Instantiator instantiator);
  static const Instantiator* FindKind(std::string_view kind);
};

/// Builds the objects of a resource in the active scene (under `parent` when given).
GameObject* Instantiate(const Resource& resource, Transform* parent = nullptr);
GameObject* Instantiate(const Resource& resource, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

}  // namespace engine
