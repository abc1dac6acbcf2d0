/*
 * Reads the setting through a replaceable callback on every call, caching nothing; an empty
 * callback restores the default 1.
 */
#include "audio/SoundSetting.h"

#include <utility>

namespace audio {
namespace {
std::function<int()>& Source() {
  static std::function<int()> source;
  return source;
}
}  // namespace

int SavedSoundSetting() { return Source() ? Source()() : 1; }

void SetSavedSoundSettingSource(std::function<int()> source) { Source() = std::move(source); }

}  // namespace audio
