#pragma once
// What the front object needs of its two performers beyond the Picker base, and the
// performers it makes when none are given.
//
// The strummer plays chords from the current chord tab, strums and picking patterns; the
// soloist plays melody and solo lines. The front object owns one of each, renders both
// every slice and hands the controller events to the one of the current play mode
// (Zuruvove.h). Every operation here is [audio] unless marked: the front object hands over
// what other threads ask for.
//
// MakeStrummer and MakeSoloist are the performers of a front object that is not given
// any: the strummer of Strummer.h and the soloist of Soloist.h.
#include "base/Delegate.h"
#include "joystick/ChordMap.h"
#include "joystick/Picker.h"

#include <cstdint>
#include <memory>

namespace Zuruvove {

// What the strummer reports to its listeners: a kind and three fields whose meaning
// depends on it (1 chord: packed chord, fret bits, marker; 2 stroke; 3 controls).
struct StrumEvent {
    int32_t kind = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

// What a soloist would report; the soloist fires none.
struct SoloEvent {
    int32_t kind = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

// 0 major, 1 minor.
enum TonalityTypeT : int { kMajor = 0, kMinor = 1 };

using StrumListener = Zorvanta::Delegate1<const StrumEvent&>;
using SoloListener = Zorvanta::Delegate1<const SoloEvent&>;

class IStrummer : public Picker {
public:
    virtual ~IStrummer() = default;
    // The tab to play from now on. The front object passes its audio-side copy, which no
    // other thread touches: read its entries without locking and copy what must be kept.
    virtual void SetCurrentChordMap(const ChordMap& tab) = 0;
    // [control] The strum event's listeners; the strummer raises it on the audio thread
    // and must serialise changes of its chain against that (a lock it only tries there).
    virtual void AddStrumEventListener(StrumListener* listener) = 0;
    virtual void RemoveStrumEventListener(StrumListener* listener) = 0;
};

class ISoloist : public Picker {
public:
    virtual ~ISoloist() = default;
    // The tonality given from outside, used while parameter 81 is -1.
    virtual void SetTonality(char root, TonalityTypeT type) = 0;
    // [control]
    virtual void AddSoloEventListener(SoloListener* listener) = 0;
    virtual void RemoveSoloEventListener(SoloListener* listener) = 0;
    // Warnings the audio thread keeps for another thread to print: whether any wait
    // [audio], and writing them to standard error [control, one thread at a time].
    virtual bool HasReports() const { return false; }
    virtual void WriteReports() { }
};

// [control]
std::unique_ptr<IStrummer> MakeStrummer();
std::unique_ptr<ISoloist> MakeSoloist();

} // namespace Zuruvove
