#include "ChordBankPage.h"

#include "editor/FakeKnobs.h"
#include "editor/FakeQel.h"
#include "editor/UcmFakes.h"
#include "editor/UcmView.h"
#include "joystick/Parameters.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

// Holds the doubles for as long as the editor lives; destroying the page destroys and
// disconnects the editor first.
class ChordBankHost : public Pane {
public:
    ChordBankHost()
    {
        host.Answer("IQel", static_cast<IQel*>(&qel));
        host.Answer("IZuruvovePars", static_cast<::Zuruvove::IZuruvovePars*>(&joy));
        host.Answer("IUserChordMapsMan", static_cast<IUserChordMapsMan*>(&man));
        host.Answer("IGuitarSynth", static_cast<IGuitarSynth*>(&synth));
        host.Answer("GuitarUI::Knobs", static_cast<GuitarUI::Knobs*>(&knobs));
        man.Store("Rock", {{StdChord(9, 36, -1, 1), UserChord(0, 1, 2, 2, 0, -1)},
                              {StdChord(7, 0, -1, 1), UserChord(3, 0, 0, 0, 2, 3)},
                              {StdChord(2, 0, -1, 1), UserChord(2, 3, 2, 0, -1, -1)},
                              {StdChord(4, 36, -1, 1), UserChord(0, 0, 0, 2, 2, 0)}});
        man.Store("Jazz", {{StdChord(7, 0, -1, 1), UserChord(3, 3, 4, 5, 5, 3)},
                              {StdChord(2, 36, -1, 2), UserChord(5, 6, 7, 7, 5, -1)}});
        man.setCurrentMapIdx(man.find("Rock"));
        synth.stdChord = Kord(9, 36, -1, 1, 0, 0);
    }
    ~ChordBankHost() override
    {
        if (view.Parent())
            view.Destroy();
        view.Connect(nullptr);
    }

    kvtest::ChordLibraryFolder folder;
    kvtest::FakeQel qel;
    kvtest::FakeGuitarSynth synth;
    kvtest::FakeKnobs knobs;
    ::Zuruvove::Parameters joy;
    kvtest::FakeUserChordMapsMan man;
    kvtest::FakeHost host;
    UcmView view {ucm::Kavel::description};
};

} // namespace

void BuildChordBank(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto page = std::make_unique<ChordBankHost>();
    page->Create(&root, Rect(0, 0, kChordBankWidth, kChordBankHeight));
    UcmView& view = page->view;
    if (view.Connect(&page->host)) {
        view.Create(page.get(), Rect(Point(0, 0), view.GetPreferredSize()));
        view.Neck().fingeringChanged(GuitarNeck::Fingering {0, 1, 2, 2, 3, -1});
        view.CompareButton().mClicked(ButtonListenerArgs {&view.CompareButton(), 1, 0});
    }
    owned.push_back(std::move(page));
}

} // namespace kvgallery
