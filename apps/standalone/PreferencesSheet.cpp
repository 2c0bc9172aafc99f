/*
 * Shows the device and restore choices and applies each change as it is made. The delegates of the
 * controls all lead to HandlePreferencesCommand, which reads the control's current state and calls
 * the model; the model updates the shared DeviceChoices, writes the preference and, for a device,
 * drives AudioIO. The pop-ups and the toggle take their state from the model once, in Create. The
 * model keeps references, so the devices, the preference file and the choices must outlive it, and
 * the model must outlive the sheet.
 */
#include "PreferencesSheet.h"

#include "devices/AudioIO.h"
#include "platform/PreferenceFile.h"

#include "ui/WidgetDelegates.h"

namespace standalone {

using namespace Zorvanta;
using Zorvanta::platform::PreferenceValue;

PreferencesModel::PreferencesModel(platform::AudioIO& io, platform::PreferenceFile& prefs, DeviceChoices& choices,
    std::function<void(const std::string&)> beep)
    : mIO(io)
    , mPrefs(prefs)
    , mChoices(choices)
    , mBeep(std::move(beep))
{
}

std::vector<std::string> PreferencesModel::MidiSources()
{
    // Without an input object the list is empty, and the pop-up offers just the default item.
    return mIO.Input() ? mIO.Input()->ListSources() : std::vector<std::string>();
}

std::vector<std::string> PreferencesModel::AudioOutputs()
{
    return mIO.Output() ? mIO.Output()->ListDevices() : std::vector<std::string>();
}

void PreferencesModel::SaveName(const char* key, const std::string& name)
{
    if (name.empty()) {
        mPrefs.Set({key}, nullptr);
    } else {
        const PreferenceValue value = PreferenceValue::Text(name);
        mPrefs.Set({key}, &value);
    }
}

bool PreferencesModel::ApplyMidiInputChoice(const std::string& name)
{
    // The choice is kept and saved before the open is tried, so a device that fails to open now is
    // still the saved one afterwards.
    mChoices.midiIn = name;
    SaveName("MidiIn", name);
    const int status = mIO.Input() ? mIO.OpenMidiInput(name) : platform::device_status::kNoSource;
    if (status == platform::device_status::kOk)
        return true;
    if (mBeep)
        mBeep("Kavelin: the MIDI input \"" + name + "\" could not be opened ("
            + (mIO.Input() ? mIO.Input()->LastError() : std::string("no MIDI system")) + ")");
    return false;
}

bool PreferencesModel::ApplyAudioOutputChoice(const std::string& name)
{
    mChoices.audioOut = name;
    SaveName("AudioOut", name);
    // The engine has to be stopped before the output under it is replaced. This happens even when
    // the name is the current one, so choosing the same device again reopens it.
    mIO.StopEngine();
    const int status = mIO.Output() ? mIO.OpenAudioOutput(name) : platform::device_status::kDeviceAbsent;
    if (status != platform::device_status::kOk) {
        if (mBeep)
            mBeep("Kavelin: the audio output \"" + name + "\" could not be opened ("
                + (mIO.Output() ? mIO.Output()->LastError() : std::string("no audio system")) + ")");
        return false;
    }
    // True needs both steps to succeed: the device opened and the engine started on it.
    return mIO.StartEngine();
}

void PreferencesModel::ApplyRestore(bool on)
{
    mChoices.restore = on;
    const PreferenceValue value = PreferenceValue::Text(on ? "1" : "0");
    mPrefs.Set({"Restore"}, &value);
}

PreferencesSheet::PreferencesSheet(PreferencesModel& model, std::function<void()> launchSetup, std::function<void()> close)
    : mModel(model)
    , mLaunchSetup(std::move(launchSetup))
    , mCloseSheet(std::move(close))
    , mRestore("Restore the tempo and the sound at start")
{
}

PreferencesSheet::~PreferencesSheet()
{
    // The controls are members: they leave the tree before they go.
    for (Pane* item : {static_cast<Pane*>(&mMidiLabel), static_cast<Pane*>(&mAudioLabel), static_cast<Pane*>(&mMidi),
             static_cast<Pane*>(&mAudio), static_cast<Pane*>(&mRestore), static_cast<Pane*>(&mSetup),
             static_cast<Pane*>(&mClose)}) {
        // Controls without a parent are skipped, as when Create never ran.
        if (item->Parent())
            item->Destroy();
    }
}

void PreferencesSheet::Create(Pane* parent, const Rect& bounds)
{
    Pane::Create(parent, bounds);
    constexpr int kLeft = 16;
    constexpr int kLabelWidth = 110;
    constexpr int kPopupLeft = kLeft + kLabelWidth;
    // The pop-ups start at 16 + 110 = 126 and are 440 - 126 - 16 = 298 wide, which leaves the same
    // margin of 16 on the right as on the left.
    const int popupWidth = kWidth - kPopupLeft - kLeft;

    mMidiLabel.Create(this, Rect(kLeft, 18, kLabelWidth, 20));
    mMidiLabel.SetText("MIDI input:");
    mMidi.Create(this, Rect(kPopupLeft, 18, popupWidth, 20));
    mMidi.SetId(kMidiPopupId);
    mMidi.ShowBorder(true);

    mAudioLabel.Create(this, Rect(kLeft, 50, kLabelWidth, 20));
    mAudioLabel.SetText("Audio output:");
    mAudio.Create(this, Rect(kPopupLeft, 50, popupWidth, 20));
    mAudio.SetId(kAudioPopupId);
    mAudio.ShowBorder(true);

    mRestore.Create(this, Rect(kPopupLeft, 84, popupWidth, 20));
    mRestore.SetId(kRestoreId);
    // The toggle keeps its own on/off state; OnRestore does not flip it, and the command handler
    // just reads it.
    mRestore.setAutoToggle(true);

    mSetup.Create(this, Rect(kLeft, kHeight - 40, 170, 24));
    mSetup.setText("Audio and MIDI Setup...");
    mClose.Create(this, Rect(kWidth - kLeft - 90, kHeight - 40, 90, 24));
    mClose.setText("Close");

    Ref<Delegate1<int>> midi = MakeLiveCall(this, &PreferencesSheet::OnMidiChosen);
    Ref<Delegate1<int>> audio = MakeLiveCall(this, &PreferencesSheet::OnAudioChosen);
    Ref<Delegate1<Pane*>> restore = MakeLiveCall(this, &PreferencesSheet::OnRestore);
    Ref<Delegate1<Pane*>> setup = MakeLiveCall(this, &PreferencesSheet::OnSetup);
    Ref<Delegate1<Pane*>> close = MakeLiveCall(this, &PreferencesSheet::OnClose);
    mMidi.mItemChosen.Add(midi.get());
    mAudio.mItemChosen.Add(audio.get());
    mRestore.AddCommandListener(restore.get());
    mSetup.AddCommandListener(setup.get());
    mClose.AddCommandListener(close.get());
    // The local references end with this method; mCalls keeps the delegates alive for as long as
    // the sheet.
    mCalls = {midi, audio, restore, setup, close};

    FillPopup(mMidi, mModel.MidiSources(), mModel.Choices().midiIn);
    FillPopup(mAudio, mModel.AudioOutputs(), mModel.Choices().audioOut);
    mRestore.setSelected(mModel.Choices().restore);
}

void PreferencesSheet::DrawSelf(GraphicsContext& gc)
{
    const Size size = Frame().GetSize();
    gc.FillRect(Rect(0, 0, size.width, size.height), Color(228, 228, 228));
}

void PreferencesSheet::FillPopup(Combo& popup, const std::vector<std::string>& names, const std::string& saved)
{
    popup.ResetContent();
    // The default item must be added first: ChosenName takes index 0 as the default.
    popup.AddString(kDefaultItem);
    for (const std::string& name : names)
        popup.AddString(name.c_str());
    // A saved name that is not in the list, such as an unplugged device, shows as the default. The
    // saved choice itself is left alone, so it changes only when the user picks an item.
    if (saved.empty() || popup.SelectString(saved.c_str(), 1) < 0)
        popup.SetSelection(0);
}

std::string PreferencesSheet::ChosenName(const Combo& popup)
{
    // Both the default item at index 0 and a negative index, for no selection, give the empty name
    // that the model takes as the default.
    return popup.GetSelection() <= 0 ? std::string() : std::string(popup.GetSelectionText().c_str());
}

// The code carries no value: the name or flag is read from the control here, so the control must
// already show the new state when the command arrives.
bool PreferencesSheet::HandlePreferencesCommand(uint32_t code)
{
    switch (code) {
    case command::kChooseMidiInput:
        mModel.ApplyMidiInputChoice(ChosenName(mMidi));
        return true;
    case command::kChooseAudioOutput:
        mModel.ApplyAudioOutputChoice(ChosenName(mAudio));
        return true;
    case command::kChooseRestore:
        mModel.ApplyRestore(mRestore.isSelected());
        return true;
    case command::kConnectionSetup:
        if (mLaunchSetup)
            mLaunchSetup();
        // The sheet closes after the tool is launched. No member is used after this call, since it
        // ends the sheet.
        if (mCloseSheet)
            mCloseSheet();
        return true;
    case command::kClosePreferences:
        if (mCloseSheet)
            mCloseSheet();
        return true;
    default:
        return false;
    }
}

// The index passed in is not needed, because ChosenName asks the pop-up for its selection.
void PreferencesSheet::OnMidiChosen(int) { HandlePreferencesCommand(command::kChooseMidiInput); }

void PreferencesSheet::OnAudioChosen(int) { HandlePreferencesCommand(command::kChooseAudioOutput); }

void PreferencesSheet::OnRestore(Pane*) { HandlePreferencesCommand(command::kChooseRestore); }

void PreferencesSheet::OnSetup(Pane*) { HandlePreferencesCommand(command::kConnectionSetup); }

void PreferencesSheet::OnClose(Pane*) { HandlePreferencesCommand(command::kClosePreferences); }

} // namespace standalone
