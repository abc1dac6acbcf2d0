/*
 * Reads, replaces, moves and deletes whole files, reporting failures as values with the system's
 * reason. A write goes to a uniquely named temporary file beside the target and takes the target's
 * name only once its bytes are flushed and the descriptor is closed. Tests can force a failure at
 * set steps through one process-wide injector. The changing calls end with Persist, which matters
 * only in the browser build, and a separate sweep clears temporaries whose writer has died.
 */
#include "platform/engine/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace engine::Files {
namespace {

// In the browser files live in memory and the page stores them in IndexedDB (web/pre.js) once a
// change is complete, so it never stores a half-written file.
void Persist() {
#ifdef __EMSCRIPTEN__
  // The check lets the build run in a page that defines no such hook.
  EM_ASM({ if (Module.parkingPersist) Module.parkingPersist(); });
#endif
}

// A function-local static is built on first use, so the injector can be set or asked during static
// initialisation too.
std::function<bool(FaultPoint, const std::filesystem::path&)>& Injector() {
  static std::function<bool(FaultPoint, const std::filesystem::path&)> injector;
  return injector;
}

bool Inject(FaultPoint point, const std::filesystem::path& file) { return Injector() && Injector()(point, file); }

Error Failed(const std::string& what, int err) { return Fail(what + ": " + std::strerror(err)); }

// Temporary names are ".<file>.<pid>.tmp<6 random characters>": the pid tells a live writer's
// file from one a killed process left behind.
constexpr std::string_view kTempMark = ".tmp";

}  // namespace

void SetFaultInjector(std::function<bool(FaultPoint, const std::filesystem::path&)> injector) {
  Injector() = std::move(injector);
}

bool Exists(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

// The type and size checks come before the buffer is allocated, so an oversized file costs no
// memory. A file of exactly maxBytes is accepted.
Result<std::string> ReadAll(const std::filesystem::path& file, size_t maxBytes) {
  std::error_code ec;
  auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) return Fail(file.string() + ": no such file");
  if (std::filesystem::is_directory(status)) return Fail(file.string() + ": a directory, not a file");
  if (!std::filesystem::is_regular_file(status)) return Fail(file.string() + ": not a regular file");
  auto size = std::filesystem::file_size(file, ec);
  if (ec) return Fail(file.string() + ": " + ec.message());
  if (size > maxBytes) return Fail(fmt::format("{}: larger than {} bytes ({})", file.string(), maxBytes, size));
  std::ifstream in(file, std::ios::binary);
  if (!in) return Failed(file.string() + ": cannot be opened", errno ? errno : EACCES);
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (!in && !in.eof()) return Failed(file.string() + ": cannot be read", errno ? errno : EIO);
  // If the file shrank after its size was taken, the read stops early at end of file; trimming to
  // the count read drops the unused zero bytes.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

Status WriteAtomic(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  // Built by appending: GCC 12 at -O3 warns falsely on `"." + string` here.
  std::string leaf(".");
  leaf.append(file.filename().string()).append(".").append(std::to_string(::getpid())).append(kTempMark).append("XXXXXX");
  std::string pattern = (dir / leaf).string();
  // mkstemp overwrites the X characters in place, so it needs a writable, null-terminated buffer
  // rather than the string itself.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  // The comma expression sets errno and yields -1, so an injected failure takes the same path as a
  // real one.
  int fd = Inject(FaultPoint::OpenTemp, file) ? (errno = EACCES, -1) : mkstemp(name.data());
  if (fd < 0) return Failed("cannot create a temporary file in " + dir.string(), errno);
  std::string temp(name.data());
  // For failures while the descriptor is open. The error code comes in as an argument because
  // close and unlink may change errno.
  auto abandon = [&](const std::string& what, int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Failed(what, err);
  };

  if (Inject(FaultPoint::WriteTemp, file)) return abandon("cannot write " + temp, ENOSPC);
  size_t done = 0;
  // write may accept only part of the data: with 10 bytes and a first result of 6, the next pass
  // writes 4 from offset 6. An interrupted call is simply retried.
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
  // Some file systems report a write error only at close. From here on the descriptor is given up,
  // so later failures unlink the file themselves instead of calling abandon, which would close it
  // again.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return Failed("cannot close " + temp, err);
  }
  if (Inject(FaultPoint::Rename, file)) {
    ::unlink(temp.c_str());
    return Failed("cannot replace " + file.string(), EIO);
  }
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return Failed("cannot replace " + file.string(), err);
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  // The new file is already in place, so a folder that cannot be opened does not turn the write
  // into a failure.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  Persist();
  return {};
}

// The error from remove is dropped because the existence check afterwards decides the result.
bool Delete(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
  Persist();
  return !std::filesystem::exists(file, ec);
}

Status Move(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0)
    return Failed("cannot move " + from.string() + " to " + to.string(), errno);
  Persist();
  return {};
}

// A folder that cannot be opened ends the loop before it starts and gives 0. Names that do not fit
// the temporary pattern exactly are left alone.
int RemoveStaleTemporaries(const std::filesystem::path& dir) {
  std::error_code ec;
  int removed = 0;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string leaf = it->path().filename().string();
    // ".<file>.<pid>.tmpXXXXXX"
    if (leaf.size() < 2 || leaf[0] != '.') continue;
    size_t mark = leaf.rfind(kTempMark);
    if (mark == std::string::npos || leaf.size() - mark != kTempMark.size() + 6) continue;
    // For ".save.json.1234.tmpAb12Cd" the mark is at 15 and this dot at 10, so the pid text is the
    // 4 characters from 11, "1234". A dot at 0 means there is no file name part, and the entry is
    // skipped.
    size_t dot = leaf.rfind('.', mark - 1);
    if (dot == std::string::npos || dot == 0 || dot + 1 >= mark) continue;
    std::string pidText = leaf.substr(dot + 1, mark - dot - 1);
    // Nine digits at most keep the number within a 32-bit pid.
    if (pidText.find_first_not_of("0123456789") != std::string::npos || pidText.size() > 9) continue;
    // Signal 0 delivers nothing and only probes for the process. ESRCH means there is none; a
    // permission error means it exists, so its file stays.
    pid_t pid = static_cast<pid_t>(std::strtol(pidText.c_str(), nullptr, 10));
    // A writer that still runs may rename its file any moment; only the dead leave litter.
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code rm;
    if (std::filesystem::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace engine::Files
