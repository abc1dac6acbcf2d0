#include "platform/engine/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace engine::Files {
namespace {

// In the browser files live in memory and the page stores them in IndexedDB (web/pre.js) once a
// change is complete, so it never stores a half-written file.
void Persist() {
#ifdef __EMSCRIPTEN__
  EM_ASM({ if (Module.parkingPersist) Module.parkingPersist(); });
#endif
}

std::function<bool(FaultPoint, const std::filesystem::path&)>& Injector() {
  static std::function<bool(FaultPoint, const std::filesystem::path&)> injector;
  return injector;
}

bool Inject(FaultPoint point, const std::filesystem::path& file) { return Injector() && Injector()(point, file); }

WriteResult Fail(const std::string& what, int err) {
  return WriteResult{false, what + ": " + std::strerror(err)};
}

}  // namespace

void SetFaultInjector(std::function<bool(FaultPoint, const std::filesystem::path&)> injector) {
  Injector() = std::move(injector);
}

bool Exists(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

std::optional<std::string> ReadAll(const std::filesystem::path& file, size_t maxBytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  auto size = std::filesystem::file_size(file, ec);
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (!in && !in.eof()) return std::nullopt;
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

WriteResult WriteAtomic(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  // Built by appending: GCC 12 at -O3 warns falsely on `"." + string` here.
  std::string leaf(".");
  leaf.append(file.filename().string()).append(".XXXXXX");
  std::string pattern = (dir / leaf).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  int fd = Inject(FaultPoint::OpenTemp, file) ? (errno = EACCES, -1) : mkstemp(name.data());
  if (fd < 0) return Fail("cannot create a temporary file in " + dir.string(), errno);
  std::string temp(name.data());
  auto abandon = [&](const std::string& what, int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(what, err);
  };

  if (Inject(FaultPoint::WriteTemp, file)) return abandon("cannot write " + temp, ENOSPC);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon("cannot write " + temp, errno);
    }
    done += static_cast<size_t>(n);
  }
  if (Inject(FaultPoint::SyncTemp, file) || ::fsync(fd) != 0) return abandon("cannot flush " + temp, errno ? errno : EIO);
  ::fchmod(fd, 0644);
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return Fail("cannot close " + temp, errno);
  }
  if (Inject(FaultPoint::Rename, file)) {
    ::unlink(temp.c_str());
    return Fail("cannot replace " + file.string(), EIO);
  }
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return Fail("cannot replace " + file.string(), err);
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  Persist();
  return {};
}

bool Delete(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
  Persist();
  return !std::filesystem::exists(file, ec);
}

bool Move(const std::filesystem::path& from, const std::filesystem::path& to) {
  bool moved = std::rename(from.c_str(), to.c_str()) == 0;
  if (moved) Persist();
  return moved;
}

}  // namespace engine::Files
