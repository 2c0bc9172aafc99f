#pragma once
// Doubles of the Joystick mode's chord tabs for the chord-tab views:
//
//   * FakeChordMap: a real tab (ChordMap) with a name and a short way to fill entries.
//   * FakeChordMapsLib: the library's rules without files. Tabs are indexed by their
//     names compared without case; find answers 1 (no tab of the name), 0 (same entries,
//     two unusable entries counting as equal) or 2; add renames with " 1", " 2"... while
//     a tab of the name holds other chords; Save and Load touch nothing and are recorded
//     with the other calls that change or store the library ("add name", "replace 1 name",
//     "remove 0", "Save", "Load").
//   * FakeZuruvove: the mode's current tab. GetCurrentChordMap answers a fresh copy;
//     SetCurrentChordMap stores the tab and toggles parameter 47 through the parameter
//     set, as the mode does. Its calls are recorded ("GetCurrentChordMap",
//     "SetCurrentChordMap name").
//
// Thread roles: the test's thread.
#include "FakeZuruvove.h"
#include "joystick/ChordMap.h"
#include "joystick/ChordMapsLib.h"
#include "joystick/IZuruvove.h"

#include <string>
#include <vector>

namespace kvtest {

class FakeChordMap : public Zuruvove::ChordMap {
public:
    FakeChordMap() = default;
    explicit FakeChordMap(const char* name) { setDislayName(name); }
    // Entry b becomes the regular chord (root, type, bass, position, root accidental).
    FakeChordMap& Set(size_t b, int root, int type, int bass = -1, int position = 1, int sign = 0)
    {
        (*this)[b] = Kord(root, type, bass, position, sign, 0);
        return *this;
    }
};

class FakeChordMapsLib : public Zuruvove::IChordMapsLib {
public:
    bool Save(Zorvanta::OutputStream&) const override { return true; }
    bool Save(const char* path) const override;
    bool Load(Zorvanta::InputStream&, TabListener*) override { return true; }
    bool Load(const char* path) override;
    bool Import(const char*) override { return false; }
    void clear() override { mTabs.clear(); }
    int size() const override { return static_cast<int>(mTabs.size()); }
    bool get(int i, Zuruvove::IChordMap& out) const override;
    int add(const Zuruvove::IChordMap& tab) override;
    void remove(int i) override;
    void replace(int i, const Zuruvove::IChordMap& tab) override;
    int findByName(const char* name) const override;
    int find(const Zuruvove::IChordMap& tab) const override;
    Zorvanta::String displayName(int i) const override;
    Zuruvove::IChordMap* makeCopy(int i) const override;
    int makeNew(const char* name) override;

    // The calls recorded since the last Take.
    std::vector<std::string> Take();

private:
    void Reorder();

    std::vector<Zuruvove::ChordMap> mTabs; // in library order
    mutable std::vector<std::string> mLog;
};

class FakeZuruvove : public Zuruvove::IZuruvove {
public:
    explicit FakeZuruvove(FakeZuruvovePars& pars) : mPars(pars) {}

    void SetSynth(IGuitarSynth*) override {}
    void SetSong(ITransport*, IScore*) override {}
    void SetTonality(char, Zuruvove::TonalityTypeT) override {}
    void SetChord(const Kord&) override {}
    void AuditChord() override {}
    void SetCurrentChordMap(const Zuruvove::IChordMap& tab) override;
    Zuruvove::IChordMap* GetCurrentChordMap() override;
    void Suspend() override {}
    void Resume() override {}
    bool ProcessEvent(const unsigned char*, int) override { return false; }
    void Render(int) override {}
    void OnSongChanged() override {}
    void CreateLiveView(int, int, void*) override {}
    void DestroyLiveView() override {}
    bool Save(Zorvanta::OutputStream&) const override { return true; }
    bool Load(Zorvanta::InputStream&) override { return true; }
    void SetController(Zorvanta::Ref<Zuruvove::Controller>) override {}
    Zorvanta::Ref<Zuruvove::Controller> GetController() const override { return {}; }
    bool IsTarnelAbsent() const override { return false; }
    Zuruvove::IZuruvovePars* GetIZuruvovePars() override { return &mPars; }
    Zuruvove::IControllerManager* GetIControllerManager() override { return nullptr; }
    void AddStrumEventListener(Zuruvove::StrumListener*) override {}
    void RemoveStrumEventListener(Zuruvove::StrumListener*) override {}
    void AddSoloEventListener(Zuruvove::SoloListener*) override {}
    void RemoveSoloEventListener(Zuruvove::SoloListener*) override {}

    // Stores a tab without telling anyone.
    void Store(const Zuruvove::IChordMap& tab) { mCurrent = tab; }
    const Zuruvove::ChordMap& Current() const { return mCurrent; }
    std::vector<std::string> Take();

private:
    FakeZuruvovePars& mPars;
    Zuruvove::ChordMap mCurrent;
    std::vector<std::string> mLog;
};

} // namespace kvtest
