#pragma once
// Doubles for the user chord bank editor's tests.
//
//   * FakeGuitarSynth: the guitar synth as the editor uses it. It logs SelectChord,
//     SetChordSafe and OnMidiEventSafe in order ("SelectChord 0 36 -1 1 0 0",
//     "SetChordSafe 0 2 2 1 0 0", "OnMidiEventSafe 0x005AB996"), fires its recognised-chord
//     listeners inside SelectChord as the engine does, keeps both chord listener lists so a
//     test can fire them from any thread, lowers frets above 19 in Fret2PitchX, and keeps
//     synth knobs.
//   * FakeUserChordMapsMan: the real manager over the process's shared library (a test
//     folder), with a converter that answers one fixed voicing. It passes the manager's
//     events on (0 then 1 on a library change, 1 on setCurrentMapIdx, 2 on entry
//     changes), can raise any event itself from any thread, and logs the file operations
//     with their paths.
//   * FakeHost: answers the editor's five names with the doubles; any one can be left out.
//   * UcmEngineDoubles: all of them, answered by a host, over a library folder of their own.
//   * ChordLibraryFolder: empties the shared library and points it at a fresh folder for
//     the test's lifetime.
//
// Thread roles: the test's thread, except the Fire and Raise helpers [any].
#include "GuitarSynthDouble.h"
#include "TempDir.h"
#include "editor/FakeHost.h"
#include "editor/FakeKnobs.h"
#include "editor/FakeQel.h"
#include "joystick/Parameters.h"
#include "chords/Kord.h"
#include "chords/UserChordMapsMan.h"
#include "base/SoftSynth.h"
#include "ui/ViewDelegates.h"

#include <cstdio>
#include <utility>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

class FakeGuitarSynth : public GuitarSynthDouble {
public:
    static constexpr int kTopFret = 19;

    void SelectChord(const Kord& k) override
    {
        log.push_back("SelectChord " + Fields(k));
        FireRecognised(k);
    }
    void SetChordSafe(const Kord& k) override { log.push_back("SetChordSafe " + Fields(k)); }
    void OnMidiEventSafe(unsigned packet) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "OnMidiEventSafe 0x%08X", packet);
        log.push_back(text);
    }
    int Fret2PitchX(int string, int& fret) const override
    {
        fret = fret > kTopFret ? kTopFret : fret;
        return FakeQelTuning(string) + fret;
    }
    void RemoveZuruvoveChordListener(ChordListener listener) override
    {
        for (auto it = zuruvoveListeners.begin(); it != zuruvoveListeners.end(); ++it)
            if (it->get() == listener.get()) {
                zuruvoveListeners.erase(it);
                return;
            }
    }
    // [any] No allocation: the listeners are called as the engine's threads call them.
    void FireJoystick(const Kord& chord)
    {
        for (auto& l : zuruvoveListeners)
            (*l)(chord);
    }
    int Listeners() const { return static_cast<int>(recognizeListeners.size() + zuruvoveListeners.size()); }
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    static std::string Fields(const Kord& k)
    {
        std::string s;
        if (k.isRegularKord()) {
            for (int v : {k.root(), k.type(), k.bass(), k.position(), k.sign(), k.bassSign()})
                s += (s.empty() ? "" : " ") + std::to_string(v);
        } else if (k.isFretKord()) {
            for (int i = 0; i < 6; ++i)
                s += (i ? " " : "") + std::to_string(k.fret(i));
        }
        return s;
    }

    std::vector<std::string> log;

private:
    static int FakeQelTuning(int string)
    {
        static constexpr int kOpen[6] = {64, 59, 55, 50, 45, 40};
        return string >= 0 && string < 6 ? kOpen[string] : 0;
    }
};

// Every chord converts to this voicing.
inline const UserChord kFixedVoicing {0, 1, 0, 2, 3, -1};

class ChordLibraryFolder {
public:
    ChordLibraryFolder()
    {
        UserChordMapsLib& lib = UserChordMapsLib::Shared();
        while (lib.size() > 1)
            lib.remove(1);
        lib.setDefaultMapIdx(0);
        UserChordMapsMan::SetLibraryFolders(mDir.path().c_str(), mDir.path().c_str());
    }
    ~ChordLibraryFolder() { UserChordMapsMan::SetLibraryFolders(nullptr, nullptr); }
    std::string file(const char* name) const { return mDir.file(name); }

private:
    TempDir mDir;
};

class FakeUserChordMapsMan : public IUserChordMapsMan {
public:
    FakeUserChordMapsMan() : mForward(new Forward(this)) { mReal.addChangeListener(mForward); }
    ~FakeUserChordMapsMan() override { mReal.removeChangeListener(mForward); }

    bool ExportPreset(const char* path) const override
    {
        calls.push_back(std::string("ExportPreset ") + path);
        return mReal.ExportPreset(path);
    }
    bool ImportPreset(const char* path) override
    {
        calls.push_back(std::string("ImportPreset ") + path);
        return mReal.ImportPreset(path);
    }
    bool ExportBank(const char* path) const override
    {
        calls.push_back(std::string("ExportBank ") + path);
        return mReal.ExportBank(path);
    }
    bool ImportBank(const char* path) override
    {
        calls.push_back(std::string("ImportBank ") + path);
        return mReal.ImportBank(path);
    }
    void SetDefaultIdx(int index) override
    {
        calls.push_back("SetDefaultIdx " + std::to_string(index));
        mReal.SetDefaultIdx(index);
    }
    int GetDefaultIdx() const override { return mReal.GetDefaultIdx(); }
    int size() const override { return mReal.size(); }
    Zorvanta::String name(int index) const override { return mReal.name(index); }
    int find(const char* name) const override { return mReal.find(name); }
    bool isModified() const override { return mReal.isModified(); }
    int getCurrentMapIdx() const override { return mReal.getCurrentMapIdx(); }
    void setCurrentMapIdx(int index) override
    {
        calls.push_back("setCurrentMapIdx " + std::to_string(index));
        mReal.setCurrentMapIdx(index);
    }
    void saveCurrentMap() override
    {
        calls.push_back("saveCurrentMap");
        mReal.saveCurrentMap();
    }
    void removeCurrentMap() override
    {
        calls.push_back("removeCurrentMap");
        mReal.removeCurrentMap();
    }
    int saveWithUniqueName() override
    {
        calls.push_back("saveWithUniqueName");
        return mReal.saveWithUniqueName();
    }
    IUserChordMap* getCurrentMap() override { return mReal.getCurrentMap(); }
    const IUserChordMap* getOriginalMap() const override { return mReal.getOriginalMap(); }
    const IUserChordMap* getMap(int index) const override { return mReal.getMap(index); }
    int convert(const StdChord& chord, UserChord& frets) const override { return mReal.convert(chord, frets); }
    void addChangeListener(Zorvanta::Ref<Zorvanta::Delegate1<EUserChordMapEvent>> listener) override
    {
        mEvent.Add(listener.get());
    }
    void removeChangeListener(Zorvanta::Ref<Zorvanta::Delegate1<EUserChordMapEvent>> listener) override
    {
        mEvent.Remove(listener.get());
    }
    bool SaveCurrentMap(Zorvanta::OutputStream& out) const override { return mReal.SaveCurrentMap(out); }
    bool LoadCurrentMap(Zorvanta::InputStream& in) override { return mReal.LoadCurrentMap(in); }

    // [any] Raises an event to the listeners on the calling thread.
    void Raise(EUserChordMapEvent e) { mEvent(e); }
    int Listeners() const { return mListeners; }
    // Stores a bank in the library under its name (the working copy stays).
    void Store(const char* name, std::initializer_list<std::pair<StdChord, UserChord>> entries)
    {
        UserChordMap map(name);
        for (const auto& [chord, frets] : entries)
            map.insert(chord, frets, false);
        UserChordMapsLib::Shared().add(&map);
    }
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    mutable std::vector<std::string> calls;

private:
    struct Converter : IChordConverter {
        int Convert(const StdChord&, UserChord& frets) override
        {
            frets = kFixedVoicing;
            return 0;
        }
    };
    struct Forward : Zorvanta::Object_<Zorvanta::Delegate1<EUserChordMapEvent>> {
        explicit Forward(FakeUserChordMapsMan* m) : man(m) {}
        void operator()(EUserChordMapEvent e) override { man->mEvent(e); }
        bool equals_to(const Zorvanta::AbstractDelegate& other) const override
        {
            return static_cast<const Zorvanta::AbstractDelegate*>(this) == &other;
        }
        FakeUserChordMapsMan* man;
    };
    // Counted through the event's own add and remove.
    struct CountingEvent : Zorvanta::Event1<EUserChordMapEvent> {
        explicit CountingEvent(int* n) : count(n) {}
        void Add(Zorvanta::Delegate1<EUserChordMapEvent>* d)
        {
            Event1::Add(d);
            ++*count;
        }
        void Remove(Zorvanta::Delegate1<EUserChordMapEvent>* d)
        {
            Event1::Remove(d);
            --*count;
        }
        int* count;
    };

    Converter mConverter;
    UserChordMapsMan mReal {&mConverter};
    int mListeners = 0;
    CountingEvent mEvent {&mListeners};
    Zorvanta::Ref<Forward> mForward;
};

struct UcmEngineDoubles {
    UcmEngineDoubles()
    {
        host.Answer("IQel", static_cast<IQel*>(&qel));
        host.Answer("IZuruvovePars", static_cast<::Zuruvove::IZuruvovePars*>(&joy));
        host.Answer("IUserChordMapsMan", static_cast<IUserChordMapsMan*>(&man));
        host.Answer("IGuitarSynth", static_cast<IGuitarSynth*>(&synth));
        host.Answer("GuitarUI::Knobs", static_cast<GuitarUI::Knobs*>(&knobs));
    }

    ChordLibraryFolder folder;
    FakeQel qel;
    FakeGuitarSynth synth;
    FakeKnobs knobs;
    ::Zuruvove::Parameters joy;
    FakeUserChordMapsMan man;
    FakeHost host;
};

} // namespace kvtest
