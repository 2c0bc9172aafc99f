#pragma once
// The editor's instrument panels in the gallery: the fretboard view with the shell's neck
// geometry over frets and strings the page draws (fingers of the four styles with note
// names, and a capo), and the on-screen keyboard over an engine double laid out with all
// four band types, two key-switch groups with lit lamps, and some sounding keys.

#include "editor/FakeQel.h"
#include "editor/GuitarNeck.h"
#include "editor/Keyboard.h"

#include <memory>
#include <vector>

namespace kvgallery {

class InstrumentPanelsPage : public Zorvanta::Pane {
public:
    static constexpr int kWidth = 840;
    static constexpr int kHeight = 300;

    InstrumentPanelsPage();
    ~InstrumentPanelsPage() override;
    void Create(Zorvanta::Pane* parent, const Zorvanta::Rect& r) override;
    void BeforeDestroy() override;
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;

private:
    class Fretboard;

    kvtest::FakeQel mQel;
    std::unique_ptr<Fretboard> mBoard;
    Zorvanta::GuitarNeck mNeck;
    Zorvanta::Keyboard mKeyboard;
};

void BuildEditorInstruments(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
