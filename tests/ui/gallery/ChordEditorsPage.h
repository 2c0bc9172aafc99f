#pragma once
// The chord editors of the gallery: the one-line chord editor with its root chooser open,
// a second one spelling with flats, and the fingering lists of the user chord bank editor:
// a bank list (sharps, standard tuning) and a library list (flats, baritone tuning).

#include "editor/ChordEdit.h"
#include "editor/UcmListView.h"

namespace kvgallery {

class ChordEditorsPage : public Zorvanta::Pane {
public:
    ChordEditorsPage();
    ~ChordEditorsPage() override;
    // Creates the page on parent at r, fills it and opens the first editor's chooser.
    void Create(Zorvanta::Pane* parent, const Zorvanta::Rect& r) override;

private:
    Zorvanta::ChordEdit mSharps;
    Zorvanta::ChordEdit mFlats;
    Zorvanta::UcmListView mBank {false};
    Zorvanta::UcmListView mLibrary {true};
};

} // namespace kvgallery
