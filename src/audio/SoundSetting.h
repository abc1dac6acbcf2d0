#pragma once
/// The save record's sound setting as the audio code reads it. Kept behind one function so the
/// sound manager does not depend on how the save record is reached.
#include <functional>

namespace audio {

/// `SaveData.Instance.sound`: 1 = effects on; any other value is off.
int SavedSoundSetting();

/// Points SavedSoundSetting() at the live save record (until then it reads as 1).
void SetSavedSoundSettingSource(std::function<int()> source);

}  // namespace audio
