// What leaves and enters the timeline: the pattern drag of the preview player, drops of
// patterns and chords, and the song files handed to the engine.
//
// Drop data may come from any X client. The pattern item is read with the bounded payload
// reader and the chord item with the checked chord reader; anything either refuses is not
// inserted, and no exception leaves the drag handler (a throwing listener would unwind
// through the window layer's event loop).
#include "editor/SongTrackEditor.h"

#include "base/StreamBuffer.h"
#include "editor/CheckedChordReader.h"
#include "editor/PatternPayload.h"
#include "editor/UcmView.h"
#include "guitar/EditorKnobs.h"
#include "looper/CLooper.h"
#include "plugin/IQel.h"
#include "ui/Menu.h"
#include "ui/Pane.h"

#include <string>

namespace Zorvanta {

namespace {

constexpr const char* kChordItem = ZV_FMT_CHORD;
constexpr const char* kClipTrackItem = ZV_FMT_CLIPTRACK;
constexpr int kProbe = 0; // sent by no toolkit of ours; handled as "over"

// The bytes of one type of the drag, false when it has none.
bool ItemBytes(const DragEvent& e, const char* type, std::string& out)
{
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    if (!e.getDataOfType(type, stream))
        return false;
    const auto* data = static_cast<const char*>(buffer.GetBuffer());
    out.assign(data ? data : "", data ? buffer.GetSize() : 0);
    return true;
}

} // namespace

// --- The pattern drag ------------------------------------------------------------------------

void SongTrackEditor::DoPatternDrag()
{
    CLooper* player = c.PreviewPlayer();
    Pane* pane = c.TrackPane();
    if (!player || !pane)
        return;
    Ref<ClipData> data = ClipData::New();
    if (!data)
        return;
    const String path = player->processEventsToTempFile();
    if (!path.IsEmpty())
        data->addDragFileItem(path.c_str());
    const std::string payload
        = WritePatternPayload(player->getStyle().c_str(), player->getPattern().c_str(), player->TempoType());
    StreamBuffer item;
    item.Write(payload.data(), payload.size());
    item.Seek(0, 0);
    data->addItem(String(ZV_FMT_PATT), item);
    pane->StartDrag(data.get());
}

// --- Drops -----------------------------------------------------------------------------------

bool SongTrackEditor::dropPattern(DragEvent& e)
{
    std::string bytes;
    PatternDragPayload payload;
    if (!ItemBytes(e, ZV_FMT_PATT, bytes) || !ReadPatternPayload(bytes.data(), bytes.size(), payload))
        return false;
    InsertPattern(c.xToGrid(e.position.x), payload.style.c_str(), payload.pattern.c_str(), payload.tempoType, 0);
    c.toSongMode();
    return true;
}

bool SongTrackEditor::dropChord(DragEvent& e)
{
    std::string bytes;
    Kord chord;
    if (!ItemBytes(e, kChordItem, bytes) || !checkedchord::ReadCheckedKord(bytes.data(), bytes.size(), chord))
        return false;
    c.InsertChord(c.xToGrid(e.position.x), chord);
    if (Pane* view = c.SongView())
        view->SetFocus();
    c.repaint();
    c.toSongMode();
    return true;
}

bool SongTrackEditor::onDrag(Pane*, DragEvent& e)
{
    try {
        switch (e.action) {
        case kProbe:
        case kDragMoved:
            if (e.hasDataType(ZV_FMT_PATT) || e.hasDataType(kChordItem) || e.hasDataType(kClipTrackItem)) {
                showFlyingTick(e.position);
                return true;
            }
            break;
        case kDragDropped:
            // A pattern item that cannot be read falls through to the chord test; a drag
            // with only the clip-track type, which has no payload, is refused here.
            if (e.hasDataType(ZV_FMT_PATT) && dropPattern(e))
                return true;
            if (e.hasDataType(kChordItem) && dropChord(e))
                return true;
            break;
        default:
            break;
        }
    } catch (...) {
        // Foreign data that a stream or an engine track refused; the drop is refused.
    }
    hideFlyingTick();
    return false;
}

// --- Song files ------------------------------------------------------------------------------

void SongTrackEditor::ShowSaveMenu(Pane* button)
{
    if (!button)
        return;
    MenuItemListImpl items;
    items.Add(MenuItem("Save song file (*.wvtrack)", kSaveSong));
    items.Add(MenuItem("Export song as MIDI file (*.mid)", kExportMidi));
    items.Add(MenuItem("Export song as MIDI file with Markers (*.mid)", kExportMidiWithMarkers));
    const int id = button->ShowMenuReturnId(items, Rect(0, button->Height(), button->Width(), 1));
    if (id >= 0)
        onSaveMenu(id);
}

void SongTrackEditor::onSaveMenu(int id)
{
    IQel* qel = c.Qel();
    if (!qel || !mFiles || id < kSaveSong || id > kExportMidiWithMarkers)
        return;
    Pane* pane = c.TrackPane();
    const bool song = id == kSaveSong;
    String path;
    if (!mFiles->Choose(pane ? pane->systemWindow() : nullptr, false, song ? "Guitar Track" : "MIDI File",
            song ? "wvtrack" : "mid", nullptr, path))
        return;
    // The engine reports nothing it could show: its answers are not examined.
    if (song) {
        qel->SaveTrack(path.c_str());
        return;
    }
    if (GuitarUI::Knobs* knobs = c.Knobs())
        knobs->SetPar(kKnobChordMarkers, id == kExportMidiWithMarkers ? 1 : 0);
    qel->ExportTrackToMidi(path.c_str());
}

void SongTrackEditor::ShowLoadDialog()
{
    IQel* qel = c.Qel();
    if (!qel || !mFiles)
        return;
    Pane* pane = c.TrackPane();
    String path;
    if (!mFiles->Choose(pane ? pane->systemWindow() : nullptr, true, "Guitar Track", "wvtrack", nullptr, path))
        return;
    qel->LoadTrack(path.c_str());
    // The history's ticks and indexes belong to the song that was replaced.
    c.ForgetHistory();
    c.updateView();
}

} // namespace Zorvanta
