// The soloist of a front object that is given none, until the real one is built: it takes
// what it is handed and plays nothing. (MakeStrummer is in Strummer.cpp.)
#include "joystick/Performers.h"

namespace Zuruvove {

namespace {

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

std::unique_ptr<ISoloist> MakeSoloist()
{
    return std::make_unique<QuietSoloist>();
}

} // namespace Zuruvove
