#pragma once
/// Log lines (info, warning, error) to stderr. Rich-text tags such as "<color=Red>...</color>"
/// are kept in the text as written (sinks receive them); the default sink shows them as colours
/// on a terminal, and puts a space between a closing tag and a path right after it.
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// Receives every log line; the default sink writes "[info] ..." lines to stderr.
using LogSink = std::function<void(LogLevel, std::string_view)>;

namespace Log {
void Write(LogLevel level, std::string_view text);
inline void Info(std::string_view text) { Write(LogLevel::Info, text); }
inline void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
inline void Error(std::string_view text) { Write(LogLevel::Error, text); }

template <class... Args>
void Infof(fmt::format_string<Args...> f, Args&&... args) {
  Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void Warningf(fmt::format_string<Args...> f, Args&&... args) {
  Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void Errorf(fmt::format_string<Args...> f, Args&&... args) {
  Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
}

/// `text` as the default sink shows it: with `colours`, <color=Name|#RRGGBB>, <b> and <i> become
/// terminal escapes; without, the tags stay. Either way "</color>/path" gets a space before the path.
std::string Render(std::string_view text, bool colours);

/// Replaces the sink and returns the previous one (tests capture lines this way).
LogSink SetSink(LogSink sink);
/// Minimum level written by the default sink (tests keep info lines quiet).
void SetStderrLevel(LogLevel level);
}  // namespace Log

/// Programming errors: on in every build; tests may swap the handler to observe them.
using AssertHandler = std::function<void(const char* expr, const char* file, int line)>;
AssertHandler SetAssertHandler(AssertHandler handler);
[[noreturn]] void AssertFailed(const char* expr, const char* file, int line);

}  // namespace engine

#define ENGINE_ASSERT(expr) \
  ((expr) ? (void)0 : ::engine::AssertFailed(#expr, __FILE__, __LINE__))
