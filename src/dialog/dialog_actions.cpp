/*
 * Moves settings between the controls and the registry. Saving and starting a child both go
 * through collectAndValidate, which reads the controls into state.current and shows any
 * correction, so the dialog displays what gets written. Reset and restore run the other way, from
 * a default Settings into the controls. Apply turns on with an edit and off after a successful
 * save or reset.
 */
#include "dialog/dialog_actions.h"

#include "common/launch_self.h"
#include "dialog/control_ids.h"
#include "dialog/page_values.h"
#include "dialog/settings_pages.h"
#include "settings/settings_store.h"

namespace quillmoor {

namespace {

void showError(const DialogState& state, const wchar_t* text) {
    MessageBoxW(state.dialog, text, L"Quillmoor", MB_OK | MB_ICONERROR);
}

void enableApply(const DialogState& state, bool enabled) {
    // OK takes the focus if Apply has it, as it does after a click on Apply.
    enableControl(state, GetDlgItem(state.dialog, IDC_APPLY), enabled, GetDlgItem(state.dialog, IDOK));
}

const wchar_t* const saveFailedText = L"The settings could not be saved to the registry.";

}  // namespace

void markEdited(DialogState& state) {
    if (!state.loading) enableApply(state, true);
}

Settings collectAndValidate(DialogState& state) {
    readControls(state);
    // The validation changes a copy, so that the comparison below can tell whether the controls
    // need refilling.
    Settings validated = state.current;
    const std::vector<std::wstring> messages = validateSettings(validated);
    if (!messages.empty())
        MessageBoxW(state.dialog, adjustmentMessage(messages).c_str(), L"Quillmoor", MB_OK | MB_ICONINFORMATION);
    // Silent corrections too (an empty custom palette gets the default ramp):
    // the controls always show what is saved.
    if (!(validated == state.current)) {
        state.current = validated;
        loadControls(state);
    }
    return validated;
}

bool saveCurrentSettings(DialogState& state) {
    const Settings validated = collectAndValidate(state);
    if (!saveSettings(validated, mainSettingsKey)) {
        showError(state, saveFailedText);
        return false;
    }
    enableApply(state, false);
    return true;
}

void writePendingAndLaunch(DialogState& state, const std::wstring& arguments) {
    const Settings validated = collectAndValidate(state);
    // A child that read a half-written pending key would show neither the
    // edits nor the saved settings.
    if (!saveSettings(validated, pendingSettingsKey)) {
        deleteSettingsKey(pendingSettingsKey);
        showError(state, saveFailedText);
        return;
    }
    launchSelf(arguments);
}

void resetAllSettings(DialogState& state) {
    const int answer =
        MessageBoxW(state.dialog, L"Delete every saved Quillmoor setting and return to the historical defaults?",
                    L"Quillmoor", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDYES) return;
    // Deleting comes first: on failure the controls and the Apply button stay as they were.
    if (!deleteSettingsKey(mainSettingsKey)) {
        showError(state, L"The saved settings could not be deleted from the registry.");
        return;
    }
    state.current = Settings{};
    loadControls(state);
    enableApply(state, false);
}

void restoreDefaults(DialogState& state) {
    state.current = Settings{};
    loadControls(state);
    // Restoring changes only the controls; the registry keeps the old values until a save, so
    // Apply must be available.
    markEdited(state);
}

}  // namespace quillmoor
