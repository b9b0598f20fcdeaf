#pragma once
// Settings in the current user's registry hive: one value per field under the
// main key, and a pending copy that the settings dialog hands to a child it starts.
#include "settings/settings.h"

namespace quillmoor {

inline constexpr const wchar_t* mainSettingsKey = L"Software\\Quillmoor";
inline constexpr const wchar_t* pendingSettingsKey = L"Software\\Quillmoor\\Pending";

// Reads and validates the settings under HKEY_CURRENT_USER\path; false (with
// the defaults) when the key cannot be opened.
bool readSettingsKey(Settings& out, const wchar_t* path);
// The pending key first when asked for and present, else the main key.
Settings loadSettings(bool pending);
// Writes a validated copy; true only when every value was written.
bool saveSettings(const Settings& settings, const wchar_t* path);
// Removes the key and everything below it; a missing key counts as removed.
bool deleteSettingsKey(const wchar_t* path);

}  // namespace quillmoor
