/*
 * Builds a page with the user chord bank editor running over engine doubles. The host pane stores
 * two banks and a current chord in the doubles before the editor connects to them; the builder
 * then creates the editor, changes a fret on its neck and clicks its compare button. The finished
 * pane passes to the caller's list, which owns it from then on.
 */
#include "ChordBankPage.h"

#include "editor/UcmFakes.h"
#include "editor/UcmView.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

// Holds the doubles for as long as the editor lives; destroying the page destroys and
// disconnects the editor first.
class ChordBankHost : public Pane {
public:
    ChordBankHost()
    {
        engine.man.Store("Rock", {{StdChord(9, 36, -1, 1), UserChord(0, 1, 2, 2, 0, -1)},
                              {StdChord(7, 0, -1, 1), UserChord(3, 0, 0, 0, 2, 3)},
                              {StdChord(2, 0, -1, 1), UserChord(2, 3, 2, 0, -1, -1)},
                              {StdChord(4, 36, -1, 1), UserChord(0, 0, 0, 2, 2, 0)}});
        engine.man.Store("Jazz", {{StdChord(7, 0, -1, 1), UserChord(3, 3, 4, 5, 5, 3)},
                              {StdChord(2, 36, -1, 2), UserChord(5, 6, 7, 7, 5, -1)}});
        engine.man.setCurrentMapIdx(engine.man.find("Rock"));
        engine.synth.stdChord = Kord(9, 36, -1, 1, 0, 0);
    }
    ~ChordBankHost() override
    {
        if (view.Parent())
            view.Destroy();
        view.Connect(nullptr);
    }

    // Must stay declared before the view: members are destroyed in reverse order, so the engine
    // outlives the view that uses it.
    kvtest::UcmEngineDoubles engine;
    UcmView view {ucm::Kavel::description};
};

} // namespace

void BuildChordBank(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto page = std::make_unique<ChordBankHost>();
    page->Create(&root, Rect(0, 0, kChordBankWidth, kChordBankHeight));
    UcmView& view = page->view;
    if (view.Connect(&page->engine.host)) {
        view.Create(page.get(), Rect(Point(0, 0), view.GetPreferredSize()));
        // The Rock bank stores 0, 1, 2, 2, 0, -1 for the current chord, so only the fifth value
        // differs, 3 instead of 0.
        view.Neck().fingeringChanged(GuitarNeck::Fingering {0, 1, 2, 2, 3, -1});
        view.CompareButton().mClicked(ButtonListenerArgs {&view.CompareButton(), 1, 0});
    }
    owned.push_back(std::move(page));
}

} // namespace kvgallery
