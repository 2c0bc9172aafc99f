/*
 * Lays out two one-line chord editors and two fingering lists on one pane and puts them in fixed
 * states. The constructor gives both editors the same type table. Create then makes the children,
 * sets a chord in each editor, fills both lists from one table of eight rows, selects a row in
 * each and, as its last step, opens the first editor's root chooser.
 */
#include "ChordEditorsPage.h"

#include "ui/Bitmap.h"
#include "ui/ColorTable.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

// The chord types the user chord bank editor offers.
constexpr signed char kTypes[] = {0, 1, 12, 11, 58, 69, 7, 22, 8, 9, 2, 59, 60, 3, 4, 6, 14, 15, 13, 16, 36,
    37, 39, 53, 42, 44, 46, 41, 65, 66};

} // namespace

ChordEditorsPage::ChordEditorsPage()
    : mSharps(kTypes, std::size(kTypes))
    , mFlats(kTypes, std::size(kTypes))
{
}

ChordEditorsPage::~ChordEditorsPage()
{
    // Called here because the child panes are members: the tree is taken down while they are still
    // whole objects.
    Destroy();
}

void ChordEditorsPage::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    Ref<Bitmap> triangle = CreateBitmap("ce-combo-triangle");
    for (ChordEdit* edit : {&mSharps, &mFlats}) {
        edit->noRootText = "";
        edit->setTriangle(triangle.get());
        edit->setEmbossedTextColor(Color(0, 0, 0));
    }
    mSharps.Create(this, Rect(Point(12, 48), ChordEdit::PreferredSize()));
    mSharps.SetChord(Kord(6, 39, 1, 2, 0, 0));
    mFlats.Create(this, Rect(Point(12, 84), ChordEdit::PreferredSize()));
    mFlats.SetBemoles(true);
    mFlats.SetChord(Kord(10, 0, 3, 0, 0, 0));

    mBank.Create(this, Rect(12, 120, r.width - 24, 144));
    mLibrary.Create(this, Rect(12, 276, r.width - 24, 144));
    mLibrary.SetFlats(true);
    mLibrary.SetBaritone(true);
    const UcmListItem rows[] = {UcmListItem(StdChord(0, 0, -1, 1), UserChord(0, 1, 0, 2, 3, -1), "Rock"),
        UcmListItem(StdChord(2, 36, -1, 1), UserChord(1, 3, 2, 0, -1, -1), "Rock, Jazz"),
        UcmListItem(StdChord(4, 0, -1, 1), UserChord(0, 0, 1, 2, 2, 0), "Folk"),
        UcmListItem(StdChord(6, 39, 1, 2), UserChord(2, 2, 2, 4, 4, 2), "Jazz"),
        UcmListItem(StdChord(7, 0, -1, 1), UserChord(3, 0, 0, 0, 2, 3), "Rock"),
        UcmListItem(StdChord(9, 36, -1, 1), UserChord(0, 1, 2, 2, 0, -1), "Folk"),
        UcmListItem(StdChord(10, 7, -1, 3), UserChord(6, 6, 7, 6, 8, 6), "Jazz"),
        UcmListItem(StdChord(11, 41, -1, 1), UserChord(1, 3, 2, 4, 2, -1), "Folk")};
    for (UcmListView* list : {&mBank, &mLibrary}) {
        // Refreshing is held back while the rows go in and resumed once after the last one.
        list->SetRefreshSuspended(true);
        for (const UcmListItem& row : rows)
            list->AddItem(row);
        list->SetRefreshSuspended(false);
    }
    mBank.SetActive(true);
    mBank.SelectItem(2);
    // Selected by chord, which only the fourth row of the table carries, so the choice does not
    // depend on where the list places that row.
    mLibrary.SelectItem(StdChord(6, 39, 1, 2));

    mSharps.OpenRootChooser();
}

} // namespace kvgallery
