// The small forms the editor shows in pop-ups. Rows are 23 high; a setting row is a
// right-aligned label 160 wide and its control, a property row a centred label 70 wide and
// one or two controls.
#include "editor/Layouts.h"

#include "editor/LayoutKit.h"
#include "editor/ModePanel.h"

using namespace Zorvanta;
using namespace Layouts::kit;
using ModePanel::CreateButton;
using ModePanel::CreateCheckButton;
using ModePanel::CreateLabel;
using ModePanel::CreateNumberBox;

namespace Layouts {

namespace {

// A control of a form row: 50 × 23, 5 to the right of what comes before it.
const Params kControl = Sized(50, 23, 5, 0, 0, 0);

// Padded 7 all round, in the standard font; bordered forms get a one-pixel grey frame.
LinearLayout* FormRoot(bool bordered)
{
    LinearLayout* root = Padded(Column(), 7, 7, 7, 7);
    SetStandardFont(root);
    if (bordered) {
        root->SetBorder(true);
        root->SetBorderColor(Color(80, 80, 80));
    }
    return root;
}

// Margins run left, top, right, bottom, so the 5 at the end spaces the rows, while left and right
// inset a row inside the form's own padding: with 23 added to a padding of 7, a property row
// begins 30 from the form's edge.
void AddRow(LinearLayout* form, Pane* row, int left, int right)
{
    form->AddChild(row, Sized(kFill, 23, left, 0, right, 5));
}

// "text" right-aligned, then its control carrying the row's id.
LinearLayout* SettingRow(const char* text, Pane* control, int id)
{
    LinearLayout* row = Row();
    row->AddChild(CreateLabel(text, 2, 4), Sized(160, 0));
    row->AddChild(control, id, kControl);
    return row;
}

// Returns the row with its label alone; the caller adds the controls and then passes the row to
// AddRow. A label and two controls of kControl size take 70 + 55 + 55 = 180.
LinearLayout* PropertyRow(const char* text)
{
    LinearLayout* row = Row();
    row->AddChild(CreateLabel(text, 1, 4), Sized(70, 0));
    return row;
}

// The label itself carries id, so it can be found later; "Info" is just its first text. The
// margins of 23 and 7 are those of the property rows, which keeps the two in line.
void AddInfo(LinearLayout* form, int id)
{
    form->AddChild(CreateLabel("Info", 1, 4), id, Sized(kFill, 23, 23, 0, 7, 5));
}

} // namespace

// Builds one column of setting rows. Nothing here connects a control to a parameter, so the ids
// are the link for whoever binds them. A row needs 160 + 5 + 50 = 215 inside its margins.
LinearLayout* loadTrackSettingsView(bool withDropBass)
{
    LinearLayout* form = FormRoot(true);
    // Gives the setting rows the same margins of 7; they stand in the order of the calls, so a new
    // setting is one more call at the wanted place.
    auto setting
        = [&](const char* text, Pane* control, int id) { AddRow(form, SettingRow(text, control, id), 7, 7); };
    setting("Upper string:", CreateNumberBox(), PaneId::kUpperString);
    setting("Lower string:", CreateNumberBox(), PaneId::kLowerString);
    setting("B&C strings:", CreateNumberBox(), PaneId::kBassChordStrings);
    setting("Chord audition velo:", CreateNumberBox(), PaneId::kAuditionVelocity);
    setting("Chord audition strum time:", CreateNumberBox(), PaneId::kAuditionStrumTime);
    setting("Velo curve:", CreateNumberBox(), PaneId::kVelocityCurve);
    setting("Velo+ from P.B.:", CreateCheckButton(), PaneId::kVelocityViaPitchBend);
    setting("Legato pattern:", CreateCheckButton(), PaneId::kLegato);
    // Without withDropBass the row is left out, not hidden: the form then has no control with the
    // id kDropBass, and the markers row follows the legato row.
    if (withDropBass)
        setting("Drop Bass:", CreateCheckButton(), PaneId::kDropBass);
    setting("Chord names to Markers:", CreateCheckButton(), PaneId::kMarkersRow);
    return form;
}

LinearLayout* loadSongLengthView()
{
    LinearLayout* form = FormRoot(true);
    LinearLayout* length = PropertyRow("Song Length");
    length->AddChild(CreateNumberBox(), PaneId::kSongLength, kControl);
    AddRow(form, length, 23, 7);
    LinearLayout* triplets = PropertyRow("Triplets");
    // The check box has no left margin, so it starts at 70 in its row, 5 before the number box of
    // the row above, which starts at 70 + 5.
    triplets->AddChild(CreateCheckButton(), PaneId::kTriplets, Sized(23, 23));
    AddRow(form, triplets, 23, 7);
    return form;
}

LinearLayout* loadRandomParametersView()
{
    LinearLayout* form = FormRoot(false);
    LinearLayout* dynamics = Row();
    dynamics->AddChild(CreateCheckButton(), PaneId::kRandomVelocity, Sized(23, 23));
    dynamics->AddChild(CreateLabel("Randomize dynamics:", 0, 4), Sized(kFill, 0));
    // With no margins the check box starts at the form's padding and the caption 23 further on.
    // The rows below are inset by that same 23 and so sit under the caption, not under the box.
    AddRow(form, dynamics, 0, 0);

    LinearLayout* range = Row();
    range->AddChild(CreateLabel("min / max", 1, 4), Sized(70, 0));
    range->AddChild(CreateNumberBox(), PaneId::kRandomMinimum, kControl);
    range->AddChild(CreateNumberBox(), PaneId::kRandomMaximum, kControl);
    AddRow(form, range, 23, 7);

    LinearLayout* strength = Row();
    strength->AddChild(CreateLabel("strength", 1, 4), Sized(70, 0));
    // These margins replace kControl's so that one box takes the room of the two above: 32 + 50 +
    // 28 = 110 = 2 × 55. It runs from 102 to 152 in the row, about midway under the pair at 75 to
    // 180.
    strength->AddChild(CreateNumberBox(), PaneId::kRandomStrength, Sized(50, 23, 32, 0, 28, 0));
    AddRow(form, strength, 23, 7);

    form->AddChild(new HorizontalSeparator(), Sized(kFill, 5, 0, 4, 0, 5));

    LinearLayout* repeat = Row();
    // The label takes whatever width is left over, which pushes the number box to the right end of
    // the row; right alignment keeps the text next to the box.
    repeat->AddChild(CreateLabel("Drag'n'Drop repeat:", 2, 4), Sized(kFill, 0));
    repeat->AddChild(CreateNumberBox(), PaneId::kDropRepeat, kControl);
    AddRow(form, repeat, 23, 7);
    return form;
}

// Starts from a bare Column instead of FormRoot, so it sets neither font nor frame here and brings
// its own padding of 8.
LinearLayout* loadSaveExportView()
{
    LinearLayout* form = Column();
    LinearLayout* save = Row();
    save->AddChild(CreateButton("Save song file (*.wvtrack)"), PaneId::kSaveSongFile, Sized(200, 23));
    form->AddChild(save, Sized(kFill, 23, 4, 4, 4, 4));
    LinearLayout* exportMidi = Row();
    exportMidi->AddChild(
        CreateButton("Export song as MIDI file (*.mid)"), PaneId::kExportMidi, Sized(200, 23));
    form->AddChild(exportMidi, Sized(kFill, 23, 4, 4, 4, 4));
    LinearLayout* markers = Row();
    markers->AddChild(CreateCheckButton(), PaneId::kExportMarkers, Sized(23, 23, 23, 0, 0, 0));
    markers->AddChild(CreateLabel("Chord names to Markers", 0, 4), Sized(160, 0));
    // No top margin here, because the export row already leaves 4 below itself.
    form->AddChild(markers, Sized(kFill, 23, 4, 0, 4, 4));
    form->setPadding(8, 8, 8, 8);
    return form;
}

// Both property rows use the captions "Down" and "Up", so the ids, not the texts, tell the four
// buttons apart.
LinearLayout* loadChordPropertiesView()
{
    LinearLayout* form = FormRoot(false);
    AddInfo(form, PaneId::kChordInfo);
    LinearLayout* transpose = PropertyRow("Transpose");
    transpose->AddChild(CreateButton("Down"), PaneId::kTransposeDown, kControl);
    transpose->AddChild(CreateButton("Up"), PaneId::kTransposeUp, kControl);
    AddRow(form, transpose, 23, 7);
    LinearLayout* position = PropertyRow("Position");
    position->AddChild(CreateButton("Down"), PaneId::kPositionDown, kControl);
    position->AddChild(CreateButton("Up"), PaneId::kPositionUp, kControl);
    AddRow(form, position, 23, 7);
    return form;
}

LinearLayout* loadPatternPropertiesView()
{
    LinearLayout* form = FormRoot(false);
    AddInfo(form, PaneId::kPatternInfo);
    LinearLayout* velocity = PropertyRow("Velo+/-");
    velocity->AddChild(CreateNumberBox(), PaneId::kPatternVelocity, kControl);
    AddRow(form, velocity, 23, 7);
    return form;
}

} // namespace Layouts
