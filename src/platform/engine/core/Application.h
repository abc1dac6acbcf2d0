#pragma once
/// Application services: links, quitting, memory, reachability, the data directory.
#include <filesystem>
#include <string>

#include "platform/engine/core/Backends.h"

namespace engine {

class Application {
 public:
  /// Opens an http or https address with the system's opener (no shell). Anything else is
  /// refused with a warning. True when the opener was started.
  static bool OpenURL(const std::string& url);
  /// Asks the frame loop to stop after this frame.
  static void Quit();
  static int systemMemorySize();  // MB
  static NetworkReachability internetReachability();
  static const std::filesystem::path& persistentDataPath();
  static bool isFocused();
  /// True when an address may be opened: http or https, a host, no spaces or control characters.
  static bool IsOpenableUrl(const std::string& url);
};

}  // namespace engine
