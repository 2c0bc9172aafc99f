/*
 * Builds the looper, library and song views by nesting rows and columns, and finds panes in the
 * finished trees. Larger views embed smaller ones: the song view holds the filter bar and a
 * compact looper, which holds the looper's parameter row. That nesting repeats some ids, so most
 * finders first go to a pane whose id is unique and search from it or its parent; moving a pane to
 * another group can therefore break a finder. The song view is built at its natural size,
 * measured, and built again if it does not fit.
 */
#include "editor/Layouts.h"

#include "editor/LayoutKit.h"
#include "editor/ModePanel.h"

#include "ui/ColorTable.h"
#include "ui/ListView.h"
#include "ui/TreeView.h"

#include <algorithm>

using namespace Zorvanta;
using namespace Layouts::kit;
using ModePanel::CreateButton;
using ModePanel::CreateCheckButton;
using ModePanel::CreateComboBox;
using ModePanel::CreateLabel;
using ModePanel::CreateNumberBox;

namespace Layouts {

namespace {

Color PaletteColor(int index)
{
    return colorTable.get_color(index);
}

// Accepts null so that the finders below can be nested: a missing link in the chain gives null at
// the end instead of a call through a null pointer.
Pane* Find(Pane* from, int id)
{
    return from ? from->FindById(id) : nullptr;
}
// Passes null on like Find, for the steps that go from a known pane up to the group around it.
Pane* ParentOf(Pane* p)
{
    return p ? p->Parent() : nullptr;
}

// A toggle drawn from a normal and a pressed face.
SelectableButton* ImageButton(const char* normal, const char* pressed)
{
    auto* button = new SelectableButton();
    button->setImages(CreateBitmap(normal), CreateBitmap(pressed));
    return button;
}

Combo* TempoCombo()
{
    Combo* combo = CreateComboBox();
    // The nullptr ends the list of texts, so a new item goes before it. Both tempo combos of the
    // song view and the looper's own get the same three items in the same order from here.
    combo->AddStrings("Half-tempo", "Tempo 1:1", "Double-tempo", nullptr);
    return combo;
}

// A box padded 2 on every side holding one combo.
LinearLayout* ComboBox(int width, int id)
{
    // The padding makes the box 23 + 4 = 27 high, level with the 27 high buttons used beside such
    // boxes, and 4 wider than its combo.
    LinearLayout* box = Padded(Row(), 2, 2, 2, 2);
    box->AddChild(CreateComboBox(), id, Sized(width, 23));
    return box;
}

// A check mark and its label, in a box padded 2 on every side; the label's id is the
// mark's plus 1111.
LinearLayout* CheckBox(int id, const char* text, int labelWidth)
{
    // The box comes to 20 + labelWidth + 4 wide, so "Chord" with a 34 wide label takes 58.
    LinearLayout* box = Padded(Row(), 2, 2, 2, 2);
    box->AddChild(CreateCheckButton(), id, Sized(20, 23));
    box->AddChild(CreateLabel(text, 0, 4), id + PaneId::kLabelOffset, Sized(labelWidth, 23));
    return box;
}

// A column of hint lines: a blank, two texts and a blank, all `width` wide.
void AddHints(LinearLayout* column, int width, const char* first, const char* second)
{
    // The four lines add up to 12 + 20 + 20 + 16 = 68 high; both hint columns of the song view use
    // them, so their texts stand level.
    column->AddChild(CreateLabel("", 5, 4), Sized(width, 12));
    column->AddChild(CreateLabel(first, 5, 4), Sized(width, 20));
    column->AddChild(CreateLabel(second, 5, 4), Sized(width, 20));
    column->AddChild(CreateLabel("", 5, 4), Sized(width, 16));
}

ZoomButton* Zoom(const char* caption)
{
    auto* zoom = new ZoomButton();
    zoom->setText(caption);
    zoom->SetColors(TimelineColors());
    return zoom;
}

} // namespace

FramedLinearLayout::FramedLinearLayout(int orientation)
    : LinearLayout(orientation)
{
    // Keeps the children off the outermost pixels, where DrawSelf puts the frame.
    setPadding(2, 2, 2, 2);
    SetBackgroundColor(Color::Black);
}

void FramedLinearLayout::DrawSelf(GraphicsContext& gc)
{
    // The pane draws itself first so that the frame lands on top of whatever it paints.
    Pane::DrawSelf(gc);
    gc.DrawRect(Bounds(), PaletteColor(3));
}

void HorizontalSeparator::DrawSelf(GraphicsContext& gc)
{
    // At width 4 an inset of 2 would leave a line from 2 to 2, so narrow panes drop it and draw
    // from edge to edge; at width 5 the line still runs from 2 to 3.
    const int inset = Width() >= 5 ? 2 : 0;
    const int y = Height() / 2;
    gc.DrawLine(Point(inset, y), Point(Width() - inset, y), PaletteColor(3));
}

void ZoomButton::SetColors(const ScrollBar::Colors& colors)
{
    mColors = colors;
    Invalidate();
}

void ZoomButton::DrawSelf(GraphicsContext& gc)
{
    // Painted from back to front: fill, outer frame, inner frame one pixel further in, then the
    // button's own drawing with the caption on top. A 17 by 17 button gets a 15 by 15 inner frame.
    // With TimelineColors all three colours are palette 30, so the frames merge into the fill.
    const Rect b = Bounds();
    gc.FillRect(b, mColors.c[4]);
    gc.DrawRect(b, mColors.c[5]);
    gc.DrawRect(Rect(b.x + 1, b.y + 1, b.width - 2, b.height - 2), mColors.c[6]);
    Button::DrawSelf(gc);
}

ScrollBar::Colors TimelineColors()
{
    ScrollBar::Colors colors;
    // Position matters: entry i becomes c[i], and ZoomButton::DrawSelf reads c[4] to c[6], so a
    // change there alters the zoom buttons as well as the scroll bar.
    const int entries[8] = {27, 2, 14, 30, 30, 30, 30, 27};
    for (int i = 0; i < 8; ++i)
        colors.c[i] = PaletteColor(entries[i]);
    return colors;
}

LinearLayout* loadLooperView(int mode)
{
    // The frame's height is given, not measured, so these numbers must follow its content: the 20
    // high header row plus padding of 2 above and below is 24, and mode 0 adds 87 for the events,
    // 111 in all.
    const int events = mode == 0 ? 87 : 0;
    const bool header = mode == 0 || mode == 1;
    const int headerHeight = header ? 24 : 0;

    LinearLayout* root = Column();
    root->SetId(PaneId::kLooperRoot);
    auto* frame = new FramedLinearLayout(LinearLayout::kVertical);
    if (header) {
        LinearLayout* top = Row();
        if (mode == 0)
            top->AddChild(ImageButton("sm-btn-up-normal", "sm-btn-up-pressed"), PaneId::kLibraryButton,
                Sized(19, 19, 0, 0, 0, 1));
        LinearLayout* strip = Row();
        strip->SetBackgroundColor(PaletteColor(ModePanel::Palette::kNameStrip));
        strip->AddChild(CreateLabel("", 0, 4), PaneId::kPatternName, Sized(kFill, 0, 2, 1, 2, 1));
        top->AddChild(strip, Sized(kFill, 0, 1, 0, 0, 1));
        frame->AddChild(top, Sized(kFill, 20));
    }
    // The events pane is added in every mode, even where its row is given no height. In the song
    // view it is therefore a second pane with the id kEvents, which FindSongTimeline has to avoid.
    LinearLayout* eventRow = Row();
    eventRow->AddChild(new Pane(), PaneId::kEvents, Sized(kFill, kFill));
    frame->AddChild(eventRow, Sized(kFill, events));
    root->AddChild(frame, Sized(kFill, headerHeight + events));
    root->AddChild(loadLooperParametersLayout(mode != 0), Sized(kFill, 0));
    return root;
}

LinearLayout* loadLooperParametersLayout(bool compact)
{
    LinearLayout* root = Row();
    if (!compact) {
        root->AddChild(CreateButton("Latch"), PaneId::kLatch, Sized(53, 27));
        root->AddChild(CreateButton("Track"), PaneId::kPlayFromTrack, Sized(53, 27));
    }
    LinearLayout* velocity = Padded(Row(), 2, 2, 2, 2);
    velocity->AddChild(CreateLabel("Velo add: ", 2, 4), Sized(58, 23));
    velocity->AddChild(CreateNumberBox(), PaneId::kVelocity, Sized(51, 23));
    root->AddChild(velocity, Sized(0, 0, 4, 0, 0, 0));
    root->AddChild(CheckBox(PaneId::kVelocityViaChord, "Chord", 34), Sized(0, 0, 4, 0, 0, 0));
    root->AddChild(CheckBox(PaneId::kVelocityViaPitchBend, "P.B.", 24), Sized(0, 0, 4, 0, 0, 0));
    root->AddChild(CheckBox(PaneId::kRandomVelocity, "Random", 46), Sized(0, 0, 4, 0, 0, 0));
    // The compact row sits in the song view's bottom bar, which gives the looper only its measured
    // width, so there the combo needs a width of its own; in the wide panel it can fill.
    root->AddChild(TempoCombo(), PaneId::kTempo, Sized(compact ? 100 : kFill, 23, 6, 2, 2, 2));
    root->AddChild(CreateButton("..."), PaneId::kMoreSettings, Sized(27, 27));
    root->setPadding(0, 1, 0, 1);
    return root;
}

// Uses the root and event ids of the full looper panel, so the same searches work on both; the
// name strip, the buttons and the parameter row are absent here.
LinearLayout* loadLooperMiniView()
{
    LinearLayout* root = Column();
    root->SetId(PaneId::kLooperRoot);
    LinearLayout* row = Row();
    row->AddChild(new Pane(), PaneId::kEvents, Sized(kFill, kFill));
    root->AddChild(row, Sized(kFill, kFill));
    return root;
}

LinearLayout* new_LibraryFilterLayout()
{
    LinearLayout* root = Column();
    root->SetId(PaneId::kFilterBar);
    LinearLayout* filters = Row();
    // The one child of this row set to fill. The four combo boxes are fixed and take 349 together,
    // with their padding and margins.
    filters->AddChild(CreateButton("FILTER"), PaneId::kStyleFilter, Sized(kFill, 27, -1, 1, 2, 1));
    filters->AddChild(ComboBox(80, PaneId::kFilterTempo), Sized(0, 23, 2, 4, 2, 4));
    filters->AddChild(ComboBox(59, PaneId::kFilterMeter), Sized(0, 23, 2, 4, 2, 4));
    filters->AddChild(ComboBox(121, PaneId::kFilterTechnique), Sized(0, 23, 2, 4, 2, 4));
    filters->AddChild(ComboBox(60, PaneId::kFilterFeel), Sized(0, 23, 2, 4, -1, 4));
    root->AddChild(filters, Sized(0, kFill));
    LinearLayout* result = Row();
    result->AddChild(
        CreateLabel("<pattern name>", 5, 4), PaneId::kFilterResult, Sized(kFill, 23, 4, 4, 4, 4));
    root->AddChild(result, Sized(0, kFill));
    return root;
}

LinearLayout* loadPatternLibraryFilteredView(int width, int height)
{
    // 338 is what the side columns take: 156 + 6 for the chords and 170 + 6 for the patterns.
    // Changing a list width or a padding there means changing it here. The gap between tree and
    // list takes 6 more, so the width has to be above 344.
    const int libraryWidth = width - 338;
    const int treeWidth = 556 * (libraryWidth - 6) / 1000;
    // Taken as the remainder, so rounding in the tree's share loses no pixel: a width of 1000
    // gives the library 662, the tree 364 and the list 662 - 364 - 6 = 292.
    const int listWidth = libraryWidth - treeWidth - 6;

    LinearLayout* root = Row();
    LinearLayout* chords = Padded(Column(), 0, 4, 6, 3);
    chords->AddChild(CreateLabel("Chords", 1, 4), Sized(kFill, 23));
    chords->AddChild(new ListView(), PaneId::kFavouriteChords, Sized(156, 0));
    root->AddChild(chords, Sized(0, 0));

    LinearLayout* library = Column();
    LinearLayout* inner = Column();
    LinearLayout* lists = Row();
    lists->SetId(PaneId::kLibrary);
    lists->AddChild(new TreeView(), PaneId::kStyleTree, Sized(treeWidth, kFill));
    lists->AddChild(new ListView(), PaneId::kPatternList, Sized(listWidth, kFill, 6, 0, 0, 0));
    inner->AddChild(lists, Sized(kFill, 0, 0, 4, 0, 0));
    inner->AddChild(new_LibraryFilterLayout(), Sized(kFill, 0, 0, 3, 0, 0));
    // Must stay the first child of the library column, because FindLibraryRow starts its search
    // there to get past the column, which has the same id as the row.
    library->AddChild(inner, Sized(libraryWidth, height));
    root->AddChild(library, PaneId::kLibrary, Sized(0, 0));

    LinearLayout* patterns = Padded(Column(), 6, 4, 0, 3);
    patterns->AddChild(CreateLabel("Patterns", 1, 4), Sized(kFill, 23));
    patterns->AddChild(new ListView(), PaneId::kFavouritePatterns, Sized(170, 0));
    root->AddChild(patterns, Sized(0, 0));
    return root;
}

LinearLayout* loadPatternLibraryView()
{
    LinearLayout* root = Padded(Column(), 1, 1, 1, 1);
    root->SetBorder(true);
    root->SetBorderColor(Color(80, 80, 80));

    // Header and footer are 21 high to hold a 19 pixel button with a margin of 1 on each side.
    // Their two arrow buttons share the same pictures but have separate ids.
    LinearLayout* header = Row();
    header->AddChild(ImageButton("sm-btn-dn-normal", "sm-btn-dn-pressed"), PaneId::kLibraryButton,
        Sized(19, 19, 1, 1, 1, 1));
    header->AddChild(CreateLabel("", 0, 4), PaneId::kPatternName, Sized(kFill, 0, 1, 2, 20, 1));
    root->AddChild(header, Sized(kFill, 21));

    LinearLayout* lists = Row();
    lists->AddChild(new TreeView(), PaneId::kStyleTree, Sized(kFill, 0));
    lists->AddChild(new ListView(), PaneId::kPatternList, Sized(kFill, 0));
    root->AddChild(lists, Sized(kFill, kFill));

    LinearLayout* footer = Row();
    LinearLayout* close = Row();
    close->AddChild(ImageButton("sm-btn-dn-normal", "sm-btn-dn-pressed"), PaneId::kLibraryClose,
        Sized(19, 19, 1, 1, 1, 1).withGravity(Gravity::kLeft));
    footer->AddChild(close, Sized(kFill, 0));
    LinearLayout* edit = Row();
    edit->AddChild(CreateButton("Add"), PaneId::kAddPattern, Sized(57, 21).withGravity(Gravity::kRight));
    edit->AddChild(CreateButton("Delete"), PaneId::kDeletePattern, Sized(57, 21).withGravity(Gravity::kLeft));
    footer->AddChild(edit, Sized(kFill, 0));
    root->AddChild(footer, Sized(kFill, 21));
    return root;
}

namespace {

// The timeline's event row: its own height, and the least it gives up to fit a short area.
constexpr int kSongEventsHeight = 120;
constexpr int kSongEventsLeast = 40;

// The song toolbar's groups, shared by both forms of the bottom bar.
LinearLayout* SongEditGroup()
{
    LinearLayout* edit = Row();
    edit->AddChild(CreateButton("song-undo.png"), PaneId::kUndo, Sized(33, 27));
    edit->AddChild(CreateButton("song-redo.png"), PaneId::kRedo, Sized(33, 27));
    edit->AddChild(CreateButton("song-load.png"), PaneId::kLoadSong, Sized(33, 27));
    edit->AddChild(CreateButton("song-save.png"), PaneId::kSaveSong, Sized(33, 27));
    // "Chord settings..." has this id too. FindSongSettingsButton tells them apart by searching
    // the row that holds kUndo, so the two must stay in one row and the other button out of it.
    edit->AddChild(CreateButton("song-settings.png"), PaneId::kTrackSettings, Sized(33, 27));
    return edit;
}

LinearLayout* SongTransportGroup()
{
    LinearLayout* transport = Row();
    transport->AddChild(CreateButton("song-audition.png"), PaneId::kAudition, Sized(33, 27));
    transport->AddChild(CreateButton("song-stop.png"), PaneId::kSongStop, Sized(33, 27));
    transport->AddChild(CreateButton("song-play.png"), PaneId::kSongPlay, Sized(33, 27));
    return transport;
}

// "Velo:", the song velocity box and the humaniser slot, `gap` after what comes before.
LinearLayout* SongVelocityGroup(int gap, int labelWidth, int slotRightMargin)
{
    LinearLayout* velocity = Row();
    velocity->AddChild(CreateLabel("Velo:", 2, 4), Sized(labelWidth, 23, gap, 2, 0, 2));
    velocity->AddChild(CreateNumberBox(), PaneId::kVelocity, Sized(50, 23, 5, 2, 8, 2));
    // The slot also marks the row for FindSongVelocity, which goes up from it and down to the
    // number box; the looper has a box with the same id, so slot and box must stay together.
    velocity->AddChild(new PaneControllingSubpanes<Pane>(), PaneId::kHumaniserSlot,
        Sized(118, 27, 0, 0, slotRightMargin, 0));
    return velocity;
}

Button* ChordSettingsButton()
{
    return CreateButton("Chord settings...");
}

// The bottom bar in one line: about 1190 wide in the full form.
LinearLayout* BottomBar(bool full)
{
    // The full line adds up to 165 for editing, 99 for transport, 338 for velocity, 440 for the
    // looper, 143 for the last button and 8 of padding: 1193. loadSongView measures the bar rather
    // than relying on this sum.
    LinearLayout* bottom = Row();
    if (full) {
        bottom->setPadding(4, 4, 4, 4);
        bottom->AddChild(SongEditGroup(), Params().withGravity(Gravity::kLeft));
        bottom->AddChild(SongTransportGroup(), Params().withGravity(1));
        bottom->AddChild(SongVelocityGroup(108, 50, -1), Sized(0, 0).withGravity(Gravity::kRight));
    }
    bottom->AddChild(loadLooperView(1), PaneId::kSongLooper, Sized(0, 0).withGravity(Gravity::kLeft));
    bottom->AddChild(ChordSettingsButton(), PaneId::kTrackSettings, Sized(143, 27).withGravity(85));
    return bottom;
}

// The full bottom bar for an area narrower than its line (the editor's Song area): the
// toolbar in two lines beside the looper, which is two lines high anyway, so the bar keeps
// its height and the timeline keeps its share. "Chord settings..." opens what
// "song-settings.png" opens, so it joins that line; it stays the later 133 of the two.
LinearLayout* StackedBottomBar()
{
    LinearLayout* bottom = Padded(Row(), 4, 4, 4, 4);
    // The second line is the wider one, 99 + 221 = 320 against 165 + 143 = 308, and sets the
    // toolbar's width. With the looper's 440, the gap of 6 and the padding of 8 the bar needs
    // about 774.
    LinearLayout* toolbar = Column();
    LinearLayout* edit = Row();
    edit->AddChild(SongEditGroup(), Params().withGravity(Gravity::kLeft));
    // Weighted, so its cell takes the line's free width and the button sits at its end.
    edit->AddChild(ChordSettingsButton(), PaneId::kTrackSettings,
        Sized(143, 27).withWeight(1).withGravity(Gravity::kRight));
    toolbar->AddChild(edit, Sized(kFill, 27));
    LinearLayout* play = Row();
    play->AddChild(SongTransportGroup(), Params().withGravity(Gravity::kLeft));
    play->AddChild(SongVelocityGroup(0, 40, 0), Sized(0, 0));
    toolbar->AddChild(play, Sized(kFill, 27));
    bottom->AddChild(toolbar, Sized(0, 0));
    bottom->AddChild(loadLooperView(1), PaneId::kSongLooper, Sized(0, 0, 6, 0, 0, 0));
    return bottom;
}

LinearLayout* buildSongView(bool full, int eventsHeight, bool stacked)
{
    LinearLayout* root = Column();
    if (full) {
        // No padding at the bottom, since both full bottom bars bring 4 of their own.
        root->setPadding(4, 4, 4, 0);
        LinearLayout* upper = Padded(Row(), 2, 2, 2, 2);

        LinearLayout* hints = Padded(Column(), 0, 0, 0, 6);
        AddHints(hints, 160, "Drag pattern into the track", "Double-click to insert chord");
        LinearLayout* tempoBox = Row();
        Combo* tempo = TempoCombo();
        // Shares its id with the looper's tempo combo. FindSongTempo reaches this one from the
        // parent of the library browser, so it has to stay inside the upper row.
        tempoBox->AddChild(tempo, PaneId::kTempo, Sized(108, 23));
        LinearLayout* tempoRow = Row();
        tempoRow->AddChild(tempoBox, Sized(0, 23, 0, 4, 0, 4));
        hints->AddChild(tempoRow, Sized(136, 27).withGravity(81));
        upper->AddChild(hints, Sized(160, kFill));

        LinearLayout* browser = Column();
        LinearLayout* filterRow = Row();
        filterRow->AddChild(new_LibraryFilterLayout(), Sized(kFill, 0).withGravity(16));
        browser->AddChild(filterRow, Sized(0, 0));
        LinearLayout* preview = Row();
        preview->AddChild(CreateButton("song-playlib.png"), PaneId::kPlayPattern, Sized(27, 27, -1, 4, 2, 4));
        preview->AddChild(new Pane(), PaneId::kPreviewStrip, Sized(kFill, 32, 2, 4, 2, 4));
        // The opposite margins of 2 and -2 pull the two buttons together so that they overlap by
        // 4, while the column stays 40 high, the same as the 32 high preview strip with its
        // margins of 4.
        LinearLayout* steps = Column();
        steps->AddChild(CreateButton("song-up.png"), PaneId::kPreviousPattern, Sized(27, 20, 0, 2, 0, -2));
        steps->AddChild(CreateButton("song-down.png"), PaneId::kNextPattern, Sized(27, 20, 0, -2, 0, 2));
        preview->AddChild(steps, Sized(0, 0, 2, 0, -1, 0));
        browser->AddChild(preview, Sized(0, 0));
        upper->AddChild(browser, PaneId::kLibrary, Sized(kFill, kFill));

        LinearLayout* library = Padded(Column(), 0, 0, 0, 6);
        AddHints(library, 174, "Click to open pattern", "and chord browsers");
        LinearLayout* open = Row();
        open->AddChild(CreateLabel("<count>", 1, 4), PaneId::kPatternCount, Sized(kFill, 0, 2, 2, 2, 2));
        open->AddChild(CreateButton("LIBRARY..."), PaneId::kLibraryButton, Sized(92, 27, 0, 0, -1, 0));
        library->AddChild(open, Sized(0, 0).withGravity(85));
        upper->AddChild(library, Sized(174, kFill));
        root->AddChild(upper, Sized(kFill, 0));
    }

    LinearLayout* track = Padded(Row(), 2, 2, 2, 2);
    LinearLayout* timeline = Column();
    timeline->AddChild(new Pane(), PaneId::kEvents, Sized(kFill, eventsHeight).withWeight(1));
    LinearLayout* scrolling = Row();
    auto* scroll = new ScrollBar();
    scroll->SetColors(TimelineColors());
    scrolling->AddChild(scroll, PaneId::kTimelineScroll, Sized(kFill, 17).withWeight(1));
    // Unweighted: a weight would make a fixed-width child of a row share the free width,
    // and the zoom buttons would grow as wide as the scroll bar.
    scrolling->AddChild(Zoom("-"), PaneId::kZoomOut, Sized(17, 17));
    scrolling->AddChild(Zoom("+"), PaneId::kZoomIn, Sized(17, 17));
    timeline->AddChild(scrolling, Sized(kFill, 17).withWeight(1));
    track->AddChild(timeline, PaneId::kTimeline, Sized(kFill, kFill));
    root->AddChild(track, PaneId::kTrackArea, Sized(kFill, 0));

    // The bottom bar has to be the last child: loadSongView picks it by that position to measure
    // it.
    root->AddChild(stacked ? StackedBottomBar() : BottomBar(full), Sized(kFill, 0));
    // Applied once the tree is complete, so that the embedded looper and filter bar are covered as
    // well.
    SetStandardFont(root);
    return root;
}

} // namespace

LinearLayout* loadSongView(bool full, int height, int width)
{
    // The layout places its rows once, at their own sizes: a narrow area is met by building
    // again with the bottom bar stacked, a low one by building again with the event row
    // that much lower, so the toolbar keeps its height.
    bool stacked = false;
    int eventsHeight = kSongEventsHeight;
    LinearLayout* view = buildSongView(full, eventsHeight, stacked);
    // Captures by reference, so it builds with the current values of stacked and eventsHeight and
    // replaces view itself. Pointers into the previous tree, such as bottom below, are dead after
    // the call.
    const auto rebuild = [&] {
        view->Destroy(); // it owns its panes until then, created or not
        delete view;
        view = buildSongView(full, eventsHeight, stacked);
    };
    // Width is settled before height, so the height check measures the bottom bar that will really
    // be used. The short form is never stacked, and a width of 0 skips the check.
    if (full && width > 0) {
        Pane* bottom = view->Child(view->ChildCount() - 1);
        bottom->measure(0, 0);
        // The root's side padding counts too: 1193 + 4 + 4 = 1201, so the full view stacks its bar
        // at a width of 1100 and keeps the line at 1300.
        if (bottom->MeasuredWidth() + view->PaddingLeft() + view->PaddingRight() > width) {
            stacked = true;
            rebuild();
        }
    }
    if (height > 0) {
        view->measure(0, 0);
        const int shortfall = view->MeasuredHeight() - height;
        if (shortfall > 0) {
            // Only the event row gives way. A view 50 too high gets a row of 120 - 50 = 70; one
            // 100 too high would need 20, stops at 40 and stays 20 higher than asked.
            eventsHeight = std::max(kSongEventsLeast, kSongEventsHeight - shortfall);
            rebuild();
        }
    }
    return view;
}

Pane* FindSongTimeline(Pane* songView)
{
    // Goes through the timeline's wrapper because the looper in the bottom bar has an events pane
    // with the same id.
    return Find(Find(songView, PaneId::kTimeline), PaneId::kEvents);
}

Pane* FindSongVelocity(Pane* songView)
{
    // The short form has no humaniser slot, so the chain gives null there rather than the looper's
    // velocity box.
    return Find(ParentOf(Find(songView, PaneId::kHumaniserSlot)), PaneId::kVelocity);
}

Pane* FindSongTempo(Pane* songView)
{
    return Find(ParentOf(Find(songView, PaneId::kLibrary)), PaneId::kTempo);
}

Pane* FindSongSettingsButton(Pane* songView)
{
    // Starting from the undo button's row leaves "Chord settings..." out of the search; without
    // the toolbar of the full form the result is null.
    return Find(ParentOf(Find(songView, PaneId::kUndo)), PaneId::kTrackSettings);
}

Pane* FindChordSettingsButton(Pane* songView)
{
    // A search from the root settles on the later of the two panes with this id, so both bottom
    // bars must keep adding this button after the edit group.
    return Find(songView, PaneId::kTrackSettings);
}

Pane* FindSongLooper(Pane* songView)
{
    return Find(songView, PaneId::kSongLooper);
}

Pane* FindLibraryColumn(Pane* filteredView)
{
    return Find(filteredView, PaneId::kLibrary);
}

Pane* FindLibraryRow(Pane* filteredView)
{
    Pane* column = FindLibraryColumn(filteredView);
    // Column and row share an id, so the search starts one level down, at the column's first
    // child; a missing or empty column gives null.
    return column && column->SubpaneCount() > 0 ? Find(column->SubpaneAt(0), PaneId::kLibrary) : nullptr;
}

} // namespace Layouts
