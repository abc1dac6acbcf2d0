#pragma once
/// Persistent state: the save record with its hashed save file, and the player profile.
#include "state/Profile.h"
#include "state/SaveData.h"
#include "state/SaveFile.h"
#include "state/SaveLoadManager.h"
