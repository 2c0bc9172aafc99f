// The performers of a front object that is given none: they take what they are handed
// and play nothing.
#include "joystick/Performers.h"

namespace Zuruvove {

namespace {

class QuietStrummer final : public IStrummer {
public:
    void SetChord(const Kord&) override { }
    void UpdateChord() override { }
    void AuditChord() override { }
    void Render(int) override { }
    void OnSongChanged() override { }
    bool isVeloPlusOnWhammyOn() const override { return false; }
    void OnTransportEvent(ITransport::TransportE) override { }
    void SetCurrentChordMap(const ChordMap& tab) override { mTab.assignEntries(tab); }
    void AddStrumEventListener(StrumListener* listener) override { mStrum.Add(listener); }
    void RemoveStrumEventListener(StrumListener* listener) override { mStrum.Remove(listener); }

private:
    ChordMap mTab;
    Zorvanta::Event1<const StrumEvent&> mStrum;
};

class QuietSoloist final : public ISoloist {
public:
    void SetChord(const Kord&) override { }
    void UpdateChord() override { }
    void AuditChord() override { }
    void Render(int) override { }
    void OnSongChanged() override { }
    bool isVeloPlusOnWhammyOn() const override { return false; }
    void OnTransportEvent(ITransport::TransportE) override { }
    void SetTonality(char, TonalityTypeT) override { }
    void AddSoloEventListener(SoloListener* listener) override { mSolo.Add(listener); }
    void RemoveSoloEventListener(SoloListener* listener) override { mSolo.Remove(listener); }

private:
    Zorvanta::Event1<const SoloEvent&> mSolo;
};

} // namespace

std::unique_ptr<IStrummer> MakeStrummer()
{
    return std::make_unique<QuietStrummer>();
}

std::unique_ptr<ISoloist> MakeSoloist()
{
    return std::make_unique<QuietSoloist>();
}

} // namespace Zuruvove
