#include "platform/engine/core/Application.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <cctype>

#include "platform/engine/core/Log.h"
#include "platform/engine/core/World.h"
#include "platform/engine/ui/UiDrawList.h"

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace engine {

bool Application::IsOpenableUrl(const std::string& url) {
  std::string lower;
  for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t schemeEnd;
  if (lower.rfind("https://", 0) == 0)
    schemeEnd = 8;
  else if (lower.rfind("http://", 0) == 0)
    schemeEnd = 7;
  else
    return false;
  if (url.size() <= schemeEnd || url.size() > 2048) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;  // no spaces or control characters
  char first = url[schemeEnd];
  return first != '/' && first != '-';
}

bool Application::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    Log::Warningf("Refusing to open \"{}\": only http and https addresses are opened", url);
    return false;
  }
  return World::Current().services().OpenUrl(url);
}

void Application::Quit() { World::Current().RequestQuit(); }
int Application::systemMemorySize() { return World::Current().services().SystemMemoryMB(); }
NetworkReachability Application::internetReachability() { return World::Current().services().Reachability(); }
const std::filesystem::path& Application::persistentDataPath() { return World::Current().dataDir(); }
bool Application::isFocused() { return World::Current().focused(); }

// ---------------------------------------------------------------------------------------------

#ifdef __EMSCRIPTEN__
// In the browser the page opens links and knows whether it is online; there are no processes.
bool SystemServices::OpenUrl(const std::string& url) {
  // A new tab that cannot reach back into the game's page; with noopener the browser answers
  // null whether or not the tab opened, so there is nothing to check.
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, url.c_str());
  return true;
}

void SystemServices::ReapOpeners() {}

SystemServices::~SystemServices() = default;

NetworkReachability SystemServices::Reachability() {
  return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                          : NetworkReachability::NotReachable;
}
#else
bool SystemServices::OpenUrl(const std::string& url) {
  // The address is one argument of the opener: no shell ever sees it.
  std::string opener = "xdg-open";
  char* argv[] = {opener.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) {
    Log::Warningf("Cannot start {} to open {}", opener, url);
    return false;
  }
  // The opener hands the link to the browser and exits; it is reaped later, never waited for.
  openers_.push_back(pid);
  ReapOpeners();
  return true;
}

void SystemServices::ReapOpeners() {
  std::erase_if(openers_, [](int pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;  // exited (or not ours any more)
  });
}

SystemServices::~SystemServices() { ReapOpeners(); }

NetworkReachability SystemServices::Reachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
    if (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6) up = true;
  }
  freeifaddrs(list);
  return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}
#endif

int SystemServices::SystemMemoryMB() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<int>(static_cast<long long>(pages) * size / (1024 * 1024));
}

void NullRenderer::Render(World& world) {
  ++stats_.frames;
  // The GL renderer draws one call per non-empty command; headless tests count the same.
  stats_.uiDrawCalls = world.uiDrawList() ? UiDrawCalls(*world.uiDrawList()) : 0;
  stats_.drawCalls = stats_.uiDrawCalls;
}

bool NullRenderer::SaveScreenshot(const std::filesystem::path& file) {
  Log::Warningf("No renderer in this run: cannot write {}", file.string());
  return false;
}

}  // namespace engine
