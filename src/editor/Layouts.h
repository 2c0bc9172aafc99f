#pragma once
// The code-built views of the editor: the looper panel and its parameter row, the library
// filter bar, the filtered and pop-up pattern library views, the song view, and the small
// forms of the pop-ups (track settings, song length, random parameters, save and export,
// chord and pattern properties).
//
// Each builder makes a tree of linear layouts and house-style widgets (ModePanel.h), gives
// the panes a controller needs their ids (PaneIds.h) and returns the root, not yet created;
// the root owns everything below it. The caller creates the root on a parent pane (which
// lays out and creates every descendant), hands the tree to its controllers, and calls
// Destroy() before deleting the root. The forms set no id on their roots.
//
// Ids that occur twice in one view, and where a search finds each (the finders below):
//   - full song view: 94 the timeline from 134, 100 the song velocity from the parent of
//     155, 108 the song tempo from the parent of 129, 133 "song-settings.png" from the
//     parent of 151; the looper's own 94, 100 and 108 from 139, and "Chord settings..."
//     (133) from the root. A search from the root alone finds the looper's 94, 100 and 108.
//   - filtered library view: 129 the column from the root, its inner row from the
//     column's first child.
//
// Thread roles: [ui] the UI thread only, for everything here.

#include "editor/PaneIds.h"

#include "ui/Button.h"
#include "ui/LinearLayout.h"
#include "ui/ScrollBar.h"

namespace Layouts {

// A layout on black, padded 2 on every side, framed in palette 3.
class FramedLinearLayout : public Zorvanta::LinearLayout {
public:
    explicit FramedLinearLayout(int orientation);
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;
};

// One line in palette 3 across the pane's vertical middle, inset 2 pixels at each end
// when the pane is at least 5 wide.
class HorizontalSeparator : public Zorvanta::Pane {
public:
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;
};

// A timeline zoom button in the colours of the scroll bar's arrow buttons (fill, frame,
// inner frame), with its caption.
class ZoomButton : public Zorvanta::Button {
public:
    void SetColors(const Zorvanta::ScrollBar::Colors& colors);
    const Zorvanta::ScrollBar::Colors& GetColors() const { return mColors; }
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;

private:
    Zorvanta::ScrollBar::Colors mColors;
};

// The timeline's scroll bar and zoom colours: palette 27, 2, 14, 30, 30, 30, 30, 27.
Zorvanta::ScrollBar::Colors TimelineColors();

// The looper panel, root id 92: mode 0 for the Pattern-mode page (library button, name
// strip, an 87 high event row, "Latch" and "Track"), mode 1 for the song view (name strip
// only, no event row, a compact parameter row).
Zorvanta::LinearLayout* loadLooperView(int mode);
// The looper's parameter row; compact leaves out "Latch" and "Track" and makes the tempo
// combo 100 wide.
Zorvanta::LinearLayout* loadLooperParametersLayout(bool compact);
// Root id 92 holding only the event pane 94.
Zorvanta::LinearLayout* loadLooperMiniView();
// The library filter bar, root id 117.
Zorvanta::LinearLayout* new_LibraryFilterLayout();
// The library window's content for a window of width × height: favourite chords, the
// style tree and pattern list over the filter bar (width − 338 wide), favourite patterns.
Zorvanta::LinearLayout* loadPatternLibraryFilteredView(int width, int height);
// The compact library pop-up.
Zorvanta::LinearLayout* loadPatternLibraryView();
// The song view; full adds the hints, the library browser, the toolbar groups and the
// velocity box around the track area, the looper view (139) and "Chord settings...".
// Given the height it will be created at, it fits it by lowering the timeline's event row
// (down to 40) where its own height is more; 0 keeps its own height. Given a width less
// than its bottom bar's line (about 1200 in the full form), the full form stacks that bar:
// the toolbar in two lines beside the looper view, at the same height; 0 keeps the line.
Zorvanta::LinearLayout* loadSongView(bool full, int height = 0, int width = 0);

// The pop-up forms.
Zorvanta::LinearLayout* loadTrackSettingsView(bool withDropBass);
Zorvanta::LinearLayout* loadSongLengthView();
Zorvanta::LinearLayout* loadRandomParametersView();
Zorvanta::LinearLayout* loadSaveExportView();
Zorvanta::LinearLayout* loadChordPropertiesView();
Zorvanta::LinearLayout* loadPatternPropertiesView();

// Finders of the panes whose ids repeat, from the root of a created view; null when the
// pane is not there.
// Full song view.
Zorvanta::Pane* FindSongTimeline(Zorvanta::Pane* songView);
Zorvanta::Pane* FindSongVelocity(Zorvanta::Pane* songView);
Zorvanta::Pane* FindSongTempo(Zorvanta::Pane* songView);
Zorvanta::Pane* FindSongSettingsButton(Zorvanta::Pane* songView);
Zorvanta::Pane* FindChordSettingsButton(Zorvanta::Pane* songView);
// The looper view of the song view (139), from which its own 92 to 108 are found.
Zorvanta::Pane* FindSongLooper(Zorvanta::Pane* songView);
// Filtered library view.
Zorvanta::Pane* FindLibraryColumn(Zorvanta::Pane* filteredView);
Zorvanta::Pane* FindLibraryRow(Zorvanta::Pane* filteredView);

} // namespace Layouts
