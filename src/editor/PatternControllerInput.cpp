// The song-track controller's side of its editing input: inserting library patterns,
// the file chooser, and forgetting the history when the song is replaced.
#include "editor/PatternController.h"

#include "editor/SongTrackEditor.h"
#include "ui/UiThread.h"

#include <algorithm>

namespace Zorvanta {

void PatternController::SetFileChooser(UcmFileChooser* files) { mEditor->SetFileChooser(files); }

void PatternController::InsertPattern(const char* style, const char* pattern, int tempoType)
{
    const int grid = std::max(mGrid, 1);
    InsertPattern(grid * ((mCursor + grid / 2) / grid), style, pattern, tempoType, 0);
}

void PatternController::InsertPattern(long tick, const char* style, const char* pattern, int tempoType, int length)
{
    mEditor->InsertPattern(tick, style, pattern, tempoType, length);
    updateView();
}

void PatternController::ForgetHistory()
{
    // Undoing an entry of the replaced song would edit the new one at the old ticks.
    mHistory.Clear();
    mPatternSelection.clear();
    mChordSelection.clear();
    mEmptyChordPos = -1;
    mDragClip->clear();
    updateUndoRedoState(true);
}

void PatternController::stateLoadedFromSave() { RunOnUiThread(this, &PatternController::ForgetHistory); }

} // namespace Zorvanta
