// The game's own log messages carry rich-text tags: sinks get them as written, a terminal shows
// them as colours, and a path right after a closing tag is set off by a space.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/Log.h"

namespace {

struct RenderCase {
  const char* text;
  const char* plain;   // not a terminal: tags kept
  const char* colour;  // a terminal: escapes
};

TEST(Log, TagsShowAsColoursOnATerminalAndStayElsewhere) {
  const std::vector<RenderCase> cases = {
      // The save manager's line: the path ran straight into the tag.
      {"Saving Contents: <color=Green>Successful</color>/home/p/SaveFile.json",
       "Saving Contents: <color=Green>Successful</color> /home/p/SaveFile.json",
       "Saving Contents: \x1b[32mSuccessful\x1b[39m /home/p/SaveFile.json"},
      {"<color=Red>Changes Detected</color>", "<color=Red>Changes Detected</color>", "\x1b[31mChanges Detected\x1b[39m"},
      {"<color=#ff8000>warm</color> and <b>bold</b>", "<color=#ff8000>warm</color> and <b>bold</b>",
       "\x1b[38;2;255;128;0mwarm\x1b[39m and \x1b[1mbold\x1b[22m"},
      // Not tags: a comparison, an unknown colour, a tag never closed.
      {"speed < 5 and > 2", "speed < 5 and > 2", "speed < 5 and > 2"},
      {"<color=Chartreuse>x</color>", "<color=Chartreuse>x</color>", "<color=Chartreuse>x\x1b[39m"},
      {"a <color=Green", "a <color=Green", "a <color=Green"},
      // A space only before a path, and only after a closing tag.
      {"<b>x</b>./rel", "<b>x</b> ./rel", "\x1b[1mx\x1b[22m ./rel"},
      {"<b>x</b>done /abs", "<b>x</b>done /abs", "\x1b[1mx\x1b[22mdone /abs"},
  };
  for (const RenderCase& c : cases) {
    EXPECT_EQ(engine::Log::Render(c.text, false), c.plain) << c.text;
    EXPECT_EQ(engine::Log::Render(c.text, true), c.colour) << c.text;
  }
}

TEST(Log, SinksReceiveTheTextAsWritten) {
  std::vector<std::string> lines;
  engine::LogSink old = engine::Log::SetSink([&](engine::LogLevel, std::string_view t) { lines.emplace_back(t); });
  engine::Log::Info("Saving Contents: <color=Green>Successful</color>/tmp/x.json");
  engine::Log::SetSink(old);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Saving Contents: <color=Green>Successful</color>/tmp/x.json");
}

}  // namespace
