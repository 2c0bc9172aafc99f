// The soft-synth object's host extensions by number: the enumerations, the extension that
// drives the guitar from another application, and the Cocoa view description.
#include "plugin/QelSoftSynth.h"

#include "base/Module.h"
#include "chords/Kord.h"
#include "joystick/Zuruvove.h"
#include "looper/CLooper.h"
#include "looper/MidiEffect.h"
#include "plugin/HostParams.h"
#include "plugin/QelMidi.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using namespace plugin::config;

namespace Zorvanta {

namespace {

IZVSSExEnum::tagENUMITEM sBanks[] = {{1, "Bank 1"}};
IZVSSExEnum::tagENUMITEM sPrograms[] = {{1, "Program 1"}};
IZVSSExEnum::tagENUMITEM sNotes[] = {{1, "Notes 1"}};

// The header is eight bytes although the tag fills only four. The rest stays zero from calloc and
// keeps the items behind it on an eight-byte boundary.
constexpr uint32_t kControllerListTag = 0x6C727463; // 'ctrl' as written by a little-endian store
constexpr size_t kControllerListHeader = 8;
constexpr int kControllerNameSize = 12;

constexpr int kStatusStroke = 0x90;
constexpr int kStatusSpecialStroke = 0x10;
constexpr int kStatusStrokeOff = 0x80;

// The key keeps all eight bits because strokes use keys up to 255, while the velocity is cut to
// seven. Packet(0x90, 60, 100) gives 0x643C90: status in the low byte, then key, then velocity.
unsigned Packet(int status, int key, int velocity)
{
    return static_cast<unsigned>(status & 0xFF) | static_cast<unsigned>(key & 0xFF) << 8
        | static_cast<unsigned>(velocity & 0x7F) << 16;
}

// The copy comes from malloc, so whoever receives it releases it with free. Null when there is no
// memory.
char* NewText(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

// Each pointer is cast to its interface before it turns into void*, because the bases of this
// object lie at different addresses. The caller must cast the result back to exactly that
// interface type.
void* QelSoftSynth::QueryExtendedInterface(IZVSSExID id)
{
    switch (id) {
    case ZVSSEx_Enum:
        return static_cast<IZVSSExEnum*>(this);
    case ZVSSEx_ParamInfo:
        return static_cast<IZVSSExParamInfo*>(this);
    case ZVSSEx_Zuruvove: {
        Zuruvove::Zuruvove* joystick = JoystickFront();
        return joystick ? static_cast<Zuruvove::IZuruvove*>(joystick) : nullptr;
    }
    case ZVSSEx_Durnhelm:
        return static_cast<IZVSSExDurnhelm*>(this);
    default:
        return nullptr;
    }
}

// --- IZVSSExEnum ------------------------------------------------------------------------------

void QelSoftSynth::Release() { }

int QelSoftSynth::EnumBanks(tagENUMITEM** items)
{
    if (items)
        *items = sBanks;
    return 1;
}

int QelSoftSynth::EnumPrograms(int, tagENUMITEM** items)
{
    if (items)
        *items = sPrograms;
    return 1;
}

int QelSoftSynth::EnumNotes(int, int, int, tagENUMITEM** items)
{
    if (items)
        *items = sNotes;
    return 1;
}

// Builds one list per call, sorted by controller number with one entry per number. The list is
// recorded so that EnumFree or FreeControllerLists can release it later.
int QelSoftSynth::EnumControllers(tagENUMITEM** items)
{
    if (!items)
        return 0;
    // Modulation is there from the start. A host parameter on controller 1 replaces its name, and
    // of several parameters on the same controller the last one in the table gives the name.
    std::map<int, std::string> names {{1, "Modulation"}};
    for (int i = 0; i < kHostParams; ++i) {
        const int controller = plugin::gPars[i].controller;
        if (controller < 0)
            continue;
        // Names are cut to 11 characters plus the terminator.
        char name[kControllerNameSize] = {};
        GetParamName(i, name, sizeof name);
        names[controller] = name;
    }
    size_t textBytes = 0;
    for (const auto& [controller, name] : names)
        textBytes += name.size() + 1;
    const size_t itemBytes = names.size() * sizeof(tagENUMITEM);
    // Header, items and texts share a single block, so one free releases everything. "Modulation"
    // takes 11 bytes of the text part, its terminator included.
    char* block = static_cast<char*>(std::calloc(1, kControllerListHeader + itemBytes + textBytes));
    if (!block) {
        *items = nullptr;
        return 0;
    }
    std::memcpy(block, &kControllerListTag, sizeof kControllerListTag);
    // The host gets the address behind the header, not the start of the block. Both freeing
    // functions have to step back by the same header size.
    auto* list = reinterpret_cast<tagENUMITEM*>(block + kControllerListHeader);
    char* text = block + kControllerListHeader + itemBytes;
    int n = 0;
    for (const auto& [controller, name] : names) {
        std::memcpy(text, name.c_str(), name.size() + 1);
        list[n].id = controller;
        list[n].name = text;
        text += name.size() + 1;
        ++n;
    }
    {
        std::lock_guard<std::mutex> hold(mControllerListsLock);
        mControllerLists.insert(list);
    }
    *items = list;
    return n;
}

void QelSoftSynth::EnumFree(tagENUMITEM* items)
{
    // Only what EnumControllers handed out is freed: the static lists and any other
    // pointer are not ours to read before or to free.
    if (!items || items == sBanks || items == sPrograms || items == sNotes)
        return;
    {
        // Erasing the entry under the lock decides who frees: a second call with the same pointer
        // finds nothing and returns.
        std::lock_guard<std::mutex> hold(mControllerListsLock);
        if (mControllerLists.erase(items) == 0)
            return;
    }
    std::free(reinterpret_cast<char*>(items) - kControllerListHeader);
}

// Releases the lists that were handed out and never came back through EnumFree. Item pointers from
// EnumControllers are invalid afterwards.
void QelSoftSynth::FreeControllerLists()
{
    std::lock_guard<std::mutex> hold(mControllerListsLock);
    for (const void* list : mControllerLists)
        std::free(const_cast<char*>(static_cast<const char*>(list)) - kControllerListHeader);
    mControllerLists.clear();
}

// --- IZVSSExDurnhelm -------------------------------------------------------------------------

void QelSoftSynth::SetChord(int root, int type, int bass, int position, int sign, int bassSign)
{
    mEngine.SetChordSafe(Kord(root, type, bass, position, sign, bassSign));
}

void QelSoftSynth::SetFretChord(const char* frets)
{
    if (!frets)
        return;
    // One byte is read per string with no terminator expected, so frets must point to at least
    // kStrings bytes. The cast to signed char keeps negative values on platforms where plain char
    // is unsigned: 0xFF becomes -1, not 255.
    int f[Kord::kStrings];
    for (int s = 0; s < Kord::kStrings; ++s)
        f[s] = static_cast<signed char>(frets[s]);
    Kord chord;
    chord.setFretKord(f[0], f[1], f[2], f[3], f[4], f[5]);
    mEngine.SetChordSafe(chord);
}

void QelSoftSynth::PlayPattern(int velocity, int key, int option)
{
    // A key from 1 to 255 sends a stroke ahead of the pattern. Key 0 or one out of range only
    // starts the pattern.
    if (key != 0 && key > 0 && key < 256)
        mEngine.OnMidiEventSafe(Packet(kStatusStroke, key, velocity));
    if (GetPar(kQelPatternMode) != 3)
        SetPar(kQelPatternMode, 3);
    (void)option; // the pattern starts when the MIDI part sees parameter 99 at 3
}

void QelSoftSynth::StopPattern()
{
    mParts.midi->Stop();
}

void QelSoftSynth::PlayStroke(int key, int velocity)
{
    if (key < 0 || key > 255)
        return;
    // Keys above 127 go out with status 0x10, except 179 to 181, which are sent like ordinary
    // strokes: key 150 gets 0x10, keys 60 and 180 get 0x90.
    const bool special = key > 127 && (key < 179 || key > 181);
    mEngine.OnMidiEventSafe(Packet(special ? kStatusSpecialStroke : kStatusStroke, key, velocity));
}

void QelSoftSynth::StopStroke(int key)
{
    if (key < 0 || key > 255)
        return;
    // Keys below 128 are released with status 0x80, the others with status 0. StopStroke(60) sends
    // 0x3C80.
    mEngine.OnMidiEventSafe(Packet(key < 128 ? kStatusStrokeOff : 0, key, 0));
}

double QelSoftSynth::CurrentMusicTime()
{
    return 0.0;
}

bool QelSoftSynth::AddMusicTimeListener(ZVMusicTimeListener* listener)
{
    // Listeners can be registered only when the MIDI part really is a QelMidi. With any other part
    // the cast gives null and the answer is false.
    auto* scheduler = dynamic_cast<QelMidi*>(mParts.midi.get());
    return scheduler && scheduler->AddMusicTimeListener(listener);
}

bool QelSoftSynth::RemoveMusicTimeListener(ZVMusicTimeListener* listener)
{
    auto* scheduler = dynamic_cast<QelMidi*>(mParts.midi.get());
    return scheduler && scheduler->RemoveMusicTimeListener(listener);
}

ILooper* QelSoftSynth::PatternPlayer()
{
    // The MIDI part answers for the members of its chain.
    MidiEffect* part = mParts.midi->Effect();
    // The interface is looked up by name and comes back as void*, so the string and the cast have
    // to name the same type. Null means that no looper is there, and each caller then does nothing
    // or returns false.
    return part ? static_cast<ILooper*>(part->get_interface("Zorvanta::ILooper")) : nullptr;
}

bool QelSoftSynth::GetCurrentPattern(Pattern* pattern)
{
    ILooper* looper = PatternPlayer();
    return looper && looper->GetCurrentPattern(pattern);
}

bool QelSoftSynth::SetCurrentPattern(Pattern* pattern)
{
    ILooper* looper = PatternPlayer();
    return looper && looper->SetCurrentPattern(pattern);
}

bool QelSoftSynth::AddPatternObserver(PatternObserver* observer)
{
    ILooper* looper = PatternPlayer();
    return looper && looper->AddObserver(observer);
}

bool QelSoftSynth::RemovePatternObserver(PatternObserver* observer)
{
    ILooper* looper = PatternPlayer();
    return looper && looper->RemoveObserver(observer);
}

void QelSoftSynth::VelocityShift(int shift)
{
    if (ILooper* looper = PatternPlayer())
        looper->VelocityShift(shift);
}

void QelSoftSynth::SilentPlay(bool on)
{
    if (ILooper* looper = PatternPlayer())
        looper->SilentPlay(on);
}

void* QelSoftSynth::CreatePatternView()
{
    // The view is null when the part has no effect or the effect has no editor.
    MidiEffect* part = mParts.midi->Effect();
    return part && part->hasEditor() ? part->createEditor() : nullptr;
}

// --- The Cocoa view description ----------------------------------------------------------------

char* QelSoftSynth::CocoaViewInfo::MainClass()
{
    return NewText("KavelinCocoaView");
}

char* QelSoftSynth::CocoaViewInfo::FactoryFunction()
{
    return NewText("CreateCocoaGuitarView");
}

char* QelSoftSynth::CocoaViewInfo::BundlePath()
{
    const String folder = Module::GetFolderPath();
    if (folder.IsEmpty())
        return nullptr;
    std::string path = folder.c_str();
    if (path.back() != '/')
        path += '/';
    return NewText("file://" + path + "KavelinCocoaView.bundle");
}

} // namespace Zorvanta
