#pragma once
/// The browser's side of the frame loop: in a page the browser calls the game once per
/// animation frame, so the native `while` loop cannot run there.
#include <functional>

namespace app {

/// Hands `frame` (one frame; false to stop) to the browser and does not return. The caller's
/// stack is gone when the frames run: whatever `frame` uses must live on the heap.
[[noreturn]] void RunFramesInBrowser(std::function<bool()> frame);

}  // namespace app
