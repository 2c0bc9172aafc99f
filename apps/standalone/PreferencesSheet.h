#pragma once
// The preferences sheet: the MIDI input and the audio output, each chosen from
// "*** Default ***" and the names the device layer lists, the restore option, a button
// that starts the audio and MIDI connection tool and a close button.
//
// A choice takes effect at once and is written to the program's preferences: the default
// clears the saved name and removes its key ("MidiIn", "AudioOut"), another name is saved
// under it. A new MIDI input is opened by that name (the default: the first source found);
// a new audio output stops the engine, reopens the output and starts the engine again at
// the new device's rate and block size, or beeps and leaves the engine stopped when the
// device cannot be opened. "Restore" is written "1" or "0".
//
// Threads: [main] everything, on the UI thread; the engine is stopped and started through
// AudioIO, whose running flag is the hand-over to the audio callback.
#include "AppCommands.h"

#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Label.h"
#include "ui/Pane.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Zorvanta::platform {
class AudioIO;
class PreferenceFile;
} // namespace Zorvanta::platform

namespace standalone {

namespace command {
inline constexpr uint32_t kChooseMidiInput = CommandCode("prmi");
inline constexpr uint32_t kChooseAudioOutput = CommandCode("prao");
inline constexpr uint32_t kChooseRestore = CommandCode("pris");
inline constexpr uint32_t kConnectionSetup = CommandCode("prst");
inline constexpr uint32_t kClosePreferences = CommandCode("prcl");
} // namespace command

// The device names and the restore flag the program runs with.
struct DeviceChoices {
    std::string midiIn;
    std::string audioOut;
    bool restore = true;
};

// What the sheet changes: the choices, the preference file and the devices.
class PreferencesModel {
public:
    // beep is told why when a device cannot be opened.
    PreferencesModel(Zorvanta::platform::AudioIO& io, Zorvanta::platform::PreferenceFile& prefs, DeviceChoices& choices,
        std::function<void(const std::string&)> beep);

    std::vector<std::string> MidiSources();
    std::vector<std::string> AudioOutputs();
    const DeviceChoices& Choices() const { return mChoices; }

    // An empty name is the default. False (after the beep) when the device did not open.
    bool ApplyMidiInputChoice(const std::string& name);
    bool ApplyAudioOutputChoice(const std::string& name);
    void ApplyRestore(bool on);

private:
    void SaveName(const char* key, const std::string& name);

    Zorvanta::platform::AudioIO& mIO;
    Zorvanta::platform::PreferenceFile& mPrefs;
    DeviceChoices& mChoices;
    std::function<void(const std::string&)> mBeep;
};

class PreferencesSheet : public Zorvanta::Pane {
public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 176;
    // The ids of the two pop-ups and the check box.
    static constexpr int kMidiPopupId = 1;
    static constexpr int kAudioPopupId = 2;
    static constexpr int kRestoreId = 3;
    static constexpr const char* kDefaultItem = "*** Default ***";

    // launchSetup starts the connection tool; close ends the sheet.
    PreferencesSheet(PreferencesModel& model, std::function<void()> launchSetup, std::function<void()> close);
    ~PreferencesSheet() override;

    void Create(Zorvanta::Pane* parent, const Zorvanta::Rect& bounds) override;
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;

    // The sheet's commands; false for any other.
    bool HandlePreferencesCommand(uint32_t command);

    // Fills a pop-up with the default item and names, selecting the saved name or else
    // the default.
    static void FillPopup(Zorvanta::Combo& popup, const std::vector<std::string>& names, const std::string& saved);

    Zorvanta::Combo& MidiPopup() { return mMidi; }
    Zorvanta::Combo& AudioPopup() { return mAudio; }
    Zorvanta::ToggleButton& RestoreToggle() { return mRestore; }
    Zorvanta::Button& SetupButton() { return mSetup; }
    Zorvanta::Button& CloseButton() { return mClose; }

private:
    void OnMidiChosen(int index);
    void OnAudioChosen(int index);
    void OnRestore(Zorvanta::Pane*);
    void OnSetup(Zorvanta::Pane*);
    void OnClose(Zorvanta::Pane*);
    // The chosen item's name; empty for the default.
    static std::string ChosenName(const Zorvanta::Combo& popup);

    PreferencesModel& mModel;
    std::function<void()> mLaunchSetup;
    std::function<void()> mCloseSheet;
    Zorvanta::ALabel mMidiLabel;
    Zorvanta::ALabel mAudioLabel;
    Zorvanta::Combo mMidi;
    Zorvanta::Combo mAudio;
    Zorvanta::OnOffButton mRestore;
    Zorvanta::Button mSetup;
    Zorvanta::Button mClose;
    std::vector<Zorvanta::Ref<Zorvanta::AbstractDelegate>> mCalls;
};

} // namespace standalone
