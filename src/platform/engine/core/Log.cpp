/*
 * Sends log messages to one replaceable sink and assertion failures to one replaceable handler.
 * Write passes text on unchanged; the default sink filters by level, turns markup tags into
 * terminal escapes through Render and prints to stderr. Without a handler, a failed assertion
 * prints and aborts.
 */
#include "platform/engine/core/Log.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace engine {
namespace {

LogLevel g_stderrLevel = LogLevel::Info;

bool StderrIsColourTerminal() {
#if defined(__unix__) || defined(__APPLE__)
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");  // the common opt-out
  // NO_COLOR counts only when it is not empty.
  return isatty(fileno(stderr)) && term && std::string_view(term) != "dumb" && !(noColour && *noColour);
#else
  return false;
#endif
}

/// The terminal escape for a colour tag's value: a name the game uses, or #RRGGBB.
std::string ColourEscape(std::string_view value) {
  std::string name;
  for (char ch : value) name += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Each pair of hex digits becomes one decimal channel: #FF8000 gives 255;128;0. A pair that
  // strtol cannot read to its end yields an empty string, which Render takes as an unknown tag.
  if (name.size() == 7 && name[0] == '#') {
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
      char* end = nullptr;
      std::string part = name.substr(1 + 2 * static_cast<size_t>(i), 2);
      rgb[i] = static_cast<int>(std::strtol(part.c_str(), &end, 16));
      if (!end || *end) return "";
    }
    return "\x1b[38;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]) + "m";
  }
  static const std::pair<const char*, const char*> kNames[] = {
      {"black", "30"}, {"red", "31"},     {"green", "32"}, {"yellow", "33"}, {"orange", "33"}, {"blue", "34"},
      {"magenta", "35"}, {"purple", "35"}, {"cyan", "36"},  {"white", "37"},  {"grey", "90"},   {"gray", "90"}};
  for (const auto& [n, code] : kNames)
    if (name == n) return std::string("\x1b[") + code + "m";
  return "";
}

bool StartsPath(std::string_view rest) {
  return !rest.empty() && (rest[0] == '/' || rest[0] == '~' || (rest.size() > 1 && rest[0] == '.' && rest[1] == '/'));
}

void DefaultSink(LogLevel level, std::string_view text) {
  if (level < g_stderrLevel) return;
  // Checked once, on the first message that passes the level filter; later changes to the
  // environment have no effect.
  static const bool colours = StderrIsColourTerminal();
  const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
  std::string shown = Log::Render(text, colours);
  std::fprintf(stderr, "[%s] %s\n", tag, shown.c_str());
}

// A function-local static is built on first use, so logging works even from another file's static
// initialisers.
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

std::string Render(std::string_view text, bool colours) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    size_t close = text[i] == '<' ? text.find('>', i) : std::string_view::npos;
    if (close == std::string_view::npos) {
      out += text[i++];
      continue;
    }
    std::string_view tag = text.substr(i + 1, close - i - 1);
    std::string escape;
    bool known = true, closing = false;
    if (tag.rfind("color=", 0) == 0) {
      escape = ColourEscape(tag.substr(6));
      known = !escape.empty();
    } else if (tag == "/color") {
      // Code 39 resets only the text colour, so bold and italic stay on. Nothing remembers an
      // outer colour, so closing a nested one returns to the terminal's default.
      escape = "\x1b[39m", closing = true;
    } else if (tag == "b") {
      escape = "\x1b[1m";
    } else if (tag == "/b") {
      escape = "\x1b[22m", closing = true;
    } else if (tag == "i") {
      escape = "\x1b[3m";
    } else if (tag == "/i") {
      escape = "\x1b[23m", closing = true;
    } else {
      known = false;
    }
    // Only the '<' is copied and scanning resumes right after it. In "a < b <b>x</b>" the first
    // '<' pairs with the '>' of <b>, giving the unknown tag " b <b", yet the real <b> is still
    // found.
    if (!known) {  // a plain '<' in the message
      out += text[i++];
      continue;
    }
    // Without colours a known tag stays in the text as written.
    if (colours)
      out += escape;
    else
      out.append(text.substr(i, close - i + 1));
    i = close + 1;
    // The game's messages run a tag straight into a file name: "<color=Green>Successful</color>/home/...".
    if (closing && StartsPath(text.substr(i))) out += ' ';
  }
  return out;
}

// An empty sink restores the default one, so output cannot be switched off this way. The previous
// sink is returned so a caller can put it back.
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

// Never returns normally: it throws once a handler has returned, or aborts when none is set.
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
