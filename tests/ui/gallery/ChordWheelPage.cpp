#include "ChordWheelPage.h"

#include "editor/ChordSelector.h"

#include "ui/GraphicsContext.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

// The pane the wheel opens over, with a line of text saying what is shown.
class Host : public Pane {
public:
    void DrawSelf(GraphicsContext& gc) override
    {
        gc.SetTextColor(Color(0xE8, 0xEA, 0xEE));
        gc.DrawString(Rect(12, 8, Width() - 24, 20), "Chord wheel: E7 in A major (right-click a chord for the key)", -1, 4);
    }
};

} // namespace

void BuildChordWheel(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto host = std::make_unique<Host>();
    host->Create(&root, Rect(0, 0, kChordWheelWidth, kChordWheelHeight));
    host->SetBackgroundColor(Color(0x46, 0x6E, 0x96));

    auto wheel = std::make_unique<ChordSelector>();
    // The gallery owns its panes: closing only destroys the wheel.
    wheel->SetDeletesItselfOnClose(false);
    wheel->SetKey(Kord(9, 0, -1, 1, 0, 0), false);
    wheel->SetChord(Kord(4, 2, -1, 1, 0, 0));
    wheel->ownerIndex = 0;
    wheel->anchor = Point(kChordWheelWidth / 2, 220);
    wheel->Create(host.get(), Rect());
    owned.push_back(std::move(host));
    owned.push_back(std::move(wheel));
}

} // namespace kvgallery
