#include "platform/engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

LogLevel g_stderrLevel = LogLevel::Info;

void DefaultSink(LogLevel level, std::string_view text) {
  if (level < g_stderrLevel) return;
  const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
  std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
}

LogSink& Sink() {
  static LogSink sink = DefaultSink;
  return sink;
}

AssertHandler& Handler() {
  static AssertHandler handler;
  return handler;
}

}  // namespace

namespace Log {
void Write(LogLevel level, std::string_view text) {
  if (Sink()) Sink()(level, text);
}

LogSink SetSink(LogSink sink) {
  LogSink old = std::move(Sink());
  Sink() = sink ? std::move(sink) : LogSink(DefaultSink);
  return old;
}

void SetStderrLevel(LogLevel level) { g_stderrLevel = level; }
}  // namespace Log

AssertHandler SetAssertHandler(AssertHandler handler) {
  AssertHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

void AssertFailed(const char* expr, const char* file, int line) {
  if (Handler()) {
    Handler()(expr, file, line);
    // A handler that returns wants the failure to unwind the caller.
    throw std::logic_error(std::string("assertion failed: ") + expr);
  }
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expr);
  std::abort();
}

}  // namespace engine
