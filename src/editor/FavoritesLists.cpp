/*
 * Fills and handles two lists, one of patterns and one of chords, that share a layout: a heading,
 * the favourites, a second heading, then what the track uses. Row numbers are turned into entries
 * by pairAt for patterns and ChordAt for chords, and the mouse, key, menu and drag handlers rely
 * on these. Edits change the store or the chord list first, then the view is reloaded and the
 * other side is told through fav_command. ConnectToView attaches the handlers and
 * DisconnectFromView must detach the same set before a controller goes away. A chord edit spans
 * several calls: _editChord opens the selector, onChordChanged writes each change into the list,
 * and onSelectorClosed keeps or undoes it.
 */
#include "editor/FavoritesLists.h"

#include "base/CRC32.h"
#include "base/MidiTrack.h"
#include "base/StreamBuffer.h"
#include "chords/ChordName.h"
#include "editor/CheckedChordReader.h"
#include "editor/ChordSelector.h"
#include "editor/LibraryFilterController.h"
#include "editor/LibraryFilterState.h"
#include "editor/LooperLibraryController.h"
#include "editor/PageSearch.h"
#include "editor/PatternPayload.h"
#include "editor/TextSong.h"
#include "editor/UcmView.h"
#include "guitar/EditorKnobs.h"
#include "looper/ChordTrack.h"
#include "ui/DragTypes.h"
#include "ui/Events.h"
#include "ui/Menu.h"

#include <algorithm>
#include <filesystem>

namespace Zorvanta {

using LooperControllerTools::addPathSentinel;

namespace {

constexpr const char* kFavoritesHeading = "favorites\t1";
constexpr const char* kTrackHeading = "used in the track\t1";

std::string Std(const String& s)
{
    return std::string(s.View());
}

std::string WithoutMid(std::string name)
{
    // The length test comes first because the pointer would otherwise start before the name. Case
    // is ignored, so "Waltz.MID" becomes "Waltz", while a name such as "mid" is left as it is.
    if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".mid") == 0)
        name.resize(name.size() - 4);
    return name;
}

// Reduces a key to 32 bits. Two keys can share a value, so the result serves to recognise a row
// again, not to prove that two entries are equal.
uint32_t Crc(const std::string& key)
{
    CRC32 crc;
    crc.Update(key.data(), key.size());
    return crc.Value();
}

void AddItem(MenuItemListImpl& menu, const char* text, int id, bool enabled)
{
    // An item that cannot be used is still added, only disabled, so the menu has the same entries
    // in the same order for whichever row it opens on.
    menu.Add(MenuItem(text, id)).SetDisabled(!enabled);
}

// The bytes dragged under type, at most limit of them; false when there are none or more.
bool DraggedBytes(const DragEvent& e, const char* type, size_t limit, StreamBuffer& bytes)
{
    MemoryStream out(bytes);
    if (!e.getDataOfType(type, out) || bytes.GetSize() == 0 || bytes.GetSize() > limit)
        return false;
    bytes.Seek(0, SEEK_SET);
    return true;
}

} // namespace

// ---- Patterns -------------------------------------------------------------------------

PatternFavoritesListController::~PatternFavoritesListController()
{
    // The view's delegates and data source point at this object, so they have to be removed before
    // it is gone.
    DisconnectFromView();
}

// Returns false, with nothing attached, when the page has no list of this id. Each handler added
// here needs its counterpart in DisconnectFromView.
bool PatternFavoritesListController::ConnectToView(Pane* pane)
{
    mView = FindInPage<ListView>(pane, kListId);
    if (!mView)
        return false;
    mView->SetDataSource(this);
    mView->mSelectionChanged.Add(
        MemberDelegate(this, &PatternFavoritesListController::onSelectionChanged).get());
    mView->mSelectionMoved.Add(makeDelegate(this, &PatternFavoritesListController::onSelectionMoved));
    mView->mRowMouse.Add(makeDelegate(this, &PatternFavoritesListController::onRowMouse));
    mView->mKeyDown.Add(makeDelegate(this, &PatternFavoritesListController::onKeyDown));
    mView->mContextMenu.Add(makeDelegate(this, &PatternFavoritesListController::onContextMenu));
    mView->mMenuCommand.Add(makeDelegate(this, &PatternFavoritesListController::onMenuCommand));
    mView->mDragEvent.Add(makeDelegate(this, &PatternFavoritesListController::onDrag));
    return true;
}

void PatternFavoritesListController::DisconnectFromView()
{
    if (!mView)
        return;
    // The delegates to remove are built anew rather than stored, so object and method must be
    // exactly those given to Add in ConnectToView.
    mView->mSelectionChanged.Remove(
        MemberDelegate(this, &PatternFavoritesListController::onSelectionChanged).get());
    mView->mSelectionMoved.Remove(makeDelegate(this, &PatternFavoritesListController::onSelectionMoved));
    mView->mRowMouse.Remove(makeDelegate(this, &PatternFavoritesListController::onRowMouse));
    mView->mKeyDown.Remove(makeDelegate(this, &PatternFavoritesListController::onKeyDown));
    mView->mContextMenu.Remove(makeDelegate(this, &PatternFavoritesListController::onContextMenu));
    mView->mMenuCommand.Remove(makeDelegate(this, &PatternFavoritesListController::onMenuCommand));
    mView->mDragEvent.Remove(makeDelegate(this, &PatternFavoritesListController::onDrag));
    // Another object may have become the data source in the meantime; it is then left in place.
    if (mView->DataSource() == this)
        mView->SetDataSource(nullptr);
    // The null view makes a second call return at once and turns the handlers that test mView into
    // no-ops.
    mView = nullptr;
}

// The 2 stands for the headings. With favorites() at 3 and two track patterns there are 7 rows:
// heading 0, favourites 1 to 3, heading 4, track patterns 5 and 6.
long PatternFavoritesListController::NumberOfRows(ListView*)
{
    return favorites() + static_cast<long>(mTrackPatterns.size()) + 2;
}

// Finds the style and pattern behind a row. It returns false for both headings, for a favourite
// row the store has no entry for and for rows out of range, so callers need no range test of their
// own.
bool PatternFavoritesListController::pairAt(long row, String& style, String& pattern)
{
    const int f = favorites();
    if (row >= 1 && row <= f) {
        if (!mStore)
            return false;
        IFavoritesPersistent::Row fav = mStore->FavoriteAt(static_cast<int>(row - 1));
        if (fav.empty())
            return false;
        style = fav["style"].c_str();
        pattern = fav["pattern"].c_str();
        return true;
    }
    // Takes off the favourites and both headings: with f at 3, row 5 gives 0, the first track
    // pattern, and heading row 4 gives -1 and is refused.
    const long t = row - f - 2;
    if (t < 0 || t >= static_cast<long>(mTrackPatterns.size()))
        return false;
    // The set has no access by index, so the iterator is walked t steps; the rows follow the set's
    // order by style, then pattern.
    auto it = mTrackPatterns.begin();
    std::advance(it, t);
    style = it->first;
    pattern = it->second;
    return true;
}

// Names a row by its content instead of its number, so that it can be found again after rows have
// moved. The "F|" and "T|" prefixes keep a pattern that is both a favourite and in the track as
// two different rows. Favourite rows without an entry share one value.
uint32_t PatternFavoritesListController::Identity(long row)
{
    const int f = favorites();
    if (row == 0)
        return Crc("-1");
    if (row == f + 1)
        return Crc("-2");
    String style, pattern;
    const bool found = pairAt(row, style, pattern);
    if (row <= f)
        return Crc(found ? "F|" + Std(style) + Std(pattern) : std::string());
    return Crc("T|" + Std(style) + Std(pattern));
}

void* PatternFavoritesListController::ObjectAt(ListView*, long row, int)
{
    // The pointer only carries the number from Identity and must not be dereferenced.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(Identity(row)));
}

// Gets the bar count by loading the pattern file once and remembering the result. A missing,
// unreadable or refused file is remembered as 0 too, so it is not tried again until reload empties
// mBars.
int PatternFavoritesListController::barsOf(const String& style, const String& pattern)
{
    const auto key = std::make_pair(Std(style), Std(pattern));
    const auto known = mBars.find(key);
    if (known != mBars.end())
        return known->second;
    // The style comes from the favourites file: the joined path must stay in the library.
    namespace fs = std::filesystem;
    std::string joined = Std(addPathSentinel(mRootName)) + Std(addPathSentinel(style)) + Std(pattern);
    // Backslashes become slashes before the path is split, so that ".." between backslashes is
    // seen as a path step as well.
    std::replace(joined.begin(), joined.end(), '\\', '/');
    const fs::path root = fs::path(Std(mRootName)).lexically_normal();
    const fs::path file = fs::path(joined).lexically_normal();
    // With root "/lib", style "../x" and pattern "a.mid" the file normalises to "/x/a.mid" and the
    // relative path starts with "..", so nothing is opened. A start of "." would mean the root
    // itself. Both paths must be normalised first, or ".." could hide further along.
    const fs::path rel = file.lexically_relative(root);
    int bars = 0;
    if (!mRootName.IsEmpty() && !rel.empty() && *rel.begin() != ".." && *rel.begin() != ".") {
        DirectoryTrees::FileInStream in(file.c_str());
        CMidiTrack track;
        if (in.IsOpen() && track.Load(in, nullptr, nullptr) == 0)
            bars = static_cast<int>(track.numberOfBars());
    }
    mBars[key] = bars;
    return bars;
}

String PatternFavoritesListController::TextAt(ListView*, long row, int column)
{
    // Headings are answered before pairAt, which knows no entry for them. They have text in column
    // 0 only.
    const int f = favorites();
    if (row == 0 || row == f + 1)
        return column == 0 ? String(row == 0 ? kFavoritesHeading : kTrackHeading) : String();
    String style, pattern;
    if (!pairAt(row, style, pattern))
        return {};
    std::string text;
    if (column == 0)
        text = WithoutMid(Std(pattern));
    else if (column == 1) {
        const int bars = barsOf(style, pattern);
        // A count of 0 is shown as an empty cell, since it stands for a file that gave no bars.
        text = bars > 0 ? std::to_string(bars) : std::string();
    }
    // Only the shown text changes: "Slow_Rock.mid" appears as "Slow Rock", while commands still
    // carry the stored name from pairAt.
    std::replace(text.begin(), text.end(), '_', ' ');
    return text.c_str();
}

// Shows the rows afresh and selects a row by number, with -1 for none. The bar counts are dropped
// even without a view, so changed files are read again next time.
void PatternFavoritesListController::reload(long select)
{
    mBars.clear();
    if (!mView)
        return;
    mView->ReloadData();
    mView->SelectItem(select);
}

// Style and pattern are taken by value because they are normalised in place; the lookup and the
// store must both see the normalised form, or the same pattern could be entered twice.
void PatternFavoritesListController::addFavorite(String style, String pattern)
{
    if (!mStore)
        return;
    LooperControllerTools::normalizePatternStyleAndName(style, pattern);
    const int index = mStore->FavoriteIndex(style, pattern);
    if (index >= 0) {
        // A known favourite is only selected, without a notice or a save. The 1 added skips the
        // heading: position 0 is row 1.
        if (mView)
            mView->SelectItem(index + 1);
        return;
    }
    mStore->FavoriteAdd(style, pattern);
    if (mInterchange) {
        mInterchange->fav_command(kFavoritesChanged, style, pattern, 0);
        mInterchange->fav_command(kSaveState, style, pattern, 0);
    }
    // The position is asked for again after adding, because the store orders by style and pattern
    // and the new entry need not be last.
    reload(mStore->FavoriteIndex(style, pattern) + 1);
}

void PatternFavoritesListController::RefillTrackPatterns()
{
    // The selected row's identity has to be taken before the set is refilled, since Identity reads
    // that set. If row 5 was selected and a new pattern sorts ahead of it, the search below finds
    // the old one at row 6; if it has left the track, nothing stays selected.
    const long selected = mView ? mView->GetSelection() : -1;
    const uint32_t identity = selected >= 0 ? Identity(selected) : 0;
    if (mInterchange)
        mInterchange->trackPatternsSet(mTrackPatterns);
    long select = -1;
    if (selected >= 0) {
        for (long r = 0; r < NumberOfRows(mView); ++r) {
            if (Identity(r) == identity) {
                select = r;
                break;
            }
        }
    }
    reload(select);
}

void PatternFavoritesListController::fav_command(int command, String style, String pattern, int)
{
    switch (command) {
    case kAddFavorite:
        addFavorite(style, pattern);
        break;
    case kTrackChanged:
        RefillTrackPatterns();
        break;
    case kReload:
        reload(mView ? mView->GetSelection() : -1);
        break;
    // Writes to the store and does no more: no duplicate lookup, notice or selection here, and the
    // view does not change until a reload.
    case kAddWithoutReload:
        if (mStore) {
            LooperControllerTools::normalizePatternStyleAndName(style, pattern);
            mStore->FavoriteAdd(style, pattern);
        }
        break;
    default:
        break;
    }
}

void PatternFavoritesListController::onSelectionChanged(int row)
{
    if (!mView)
        return;
    const int f = favorites();
    // A heading passes its selection on to the row below, so row 0 becomes 1 and, with f at 3, row
    // 4 becomes 5.
    if (row == 0 || row == f + 1)
        ++row;
    String style, pattern;
    if (pairAt(row, style, pattern) && mInterchange)
        mInterchange->fav_command(kSelectPattern, style, pattern, 0);
    mView->SelectItem(row);
}

// Skips headings in the direction of travel. With f at 3, going from 3 to 4 lands on 5, and from 5
// to 4 lands on 3; moving up to row 0 goes back to 1. True means the selection was already set
// here, false leaves the move to the caller.
bool PatternFavoritesListController::onSelectionMoved(int from, int to)
{
    if (!mView)
        return false;
    const int f = favorites();
    int row = to;
    if (to == 0)
        row = 1;
    else if (to == f + 1)
        row = to > from ? f + 2 : f;
    if (row == to)
        return false;
    onSelectionChanged(row);
    return true;
}

void PatternFavoritesListController::onRowMouse(const MouseEvent& e, int row)
{
    String style, pattern;
    if (e.type == kMouseDrag) {
        // The flag is set only while kStartDrag runs, so drag events that arrive during that call
        // do not start a second drag.
        if (!mDragging && pairAt(row, style, pattern) && mInterchange) {
            mDragging = true;
            mInterchange->fav_command(kStartDrag, style, pattern, 0);
            mDragging = false;
        }
        return;
    }
    if (e.type == kMouseDown && e.button == MouseButtons::Left && e.clickCount == 2 && mLibrary) {
        mLibrary->SetLibraryMode();
        if (mView)
            mView->SetFocus();
    }
}

bool PatternFavoritesListController::onKeyDown(int key, unsigned)
{
    // False passes the key on; it is consumed only when library mode was really entered.
    if (key != kFavoritesReturnKey || !mLibrary)
        return false;
    mLibrary->SetLibraryMode();
    if (mView)
        mView->SetFocus();
    return true;
}

void PatternFavoritesListController::onContextMenu(int row, MenuItemListImpl& menu)
{
    const int f = favorites();
    if (row <= 0 || row == f + 1)
        return;
    // The unpadded count tells real favourites from filler rows. With one favourite and three rows
    // shown, rows 2 and 3 still get the menu, but with its items disabled.
    const int stored = mStore ? mStore->FavoriteCount(false) : 0;
    const bool favoriteRow = row <= f;
    const bool storedRow = favoriteRow && row <= stored;
    const bool usable = favoriteRow ? storedRow : !mTrackPatterns.empty();
    AddItem(menu, "Insert into track", kInsert, usable);
    AddItem(menu, "Find in Library", kFind, usable);
    menu.Add(MenuSeparator());
    AddItem(menu, "Remove", kRemove, storedRow);
    AddItem(menu, "Remove all", kRemoveAll, storedRow);
}

void PatternFavoritesListController::onMenuCommand(int row, int id)
{
    String style, pattern;
    const bool found = pairAt(row, style, pattern);
    switch (id) {
    case kInsert:
        if (found && mInterchange)
            mInterchange->fav_command(kInsertIntoTrack, style, pattern, 0);
        break;
    case kFind:
        if (found && mInterchange)
            mInterchange->fav_command(kFindInLibrary, style, pattern, 0);
        break;
    case kRemove:
        // The row test keeps track patterns from being removed as favourites, even when the same
        // pair is in the store. Style and pattern are copies, so they can still be sent after the
        // entry is gone.
        if (found && row <= favorites() && mStore) {
            mStore->FavoriteRemove(style, pattern);
            reload(-1);
            if (mInterchange) {
                mInterchange->fav_command(kFavoritesChanged, style, pattern, 0);
                mInterchange->fav_command(kSaveState, style, pattern, 0);
            }
        }
        break;
    case kRemoveAll:
        if (mStore) {
            mStore->FavoriteRemoveAll();
            reload(-1);
            if (mInterchange)
                mInterchange->fav_command(kSaveState, String(), String(), 0);
        }
        break;
    default:
        break;
    }
}

bool PatternFavoritesListController::onDrag(Pane*, DragEvent& e)
{
    if (!mView || !e.hasDataType(ZV_FMT_PATT))
        return false;
    // While the drag hovers, any position is accepted; the row and the data are checked only on
    // the drop.
    if (e.action == kDragEntered || e.action == kDragMoved)
        return true;
    if (e.action != kDragDropped)
        return false;
    const int row = mView->PositionByPoint(e.position);
    // The drop must fall on the first heading or a favourite row. Which of these it is does not
    // matter, as the store decides the position.
    if (row < 0 || row > favorites())
        return false;
    StreamBuffer bytes;
    PatternDragPayload payload;
    constexpr size_t kLimit = 1u << 16;
    if (!DraggedBytes(e, ZV_FMT_PATT, kLimit, bytes)
        || !ReadPatternPayload(bytes.GetBuffer(), bytes.GetSize(), payload) || payload.pattern.empty())
        return false;
    addFavorite(payload.style.c_str(), payload.pattern.c_str());
    return true;
}

// ---- Chords ---------------------------------------------------------------------------

ChordsFavoritesListController::ChordsFavoritesListController(
    IChordAudition* audition, IQel* engine, GuitarUI::Knobs* knobs)
    : mAudition(audition)
    , mEngine(engine)
    , mKnobs(knobs)
{
}

ChordsFavoritesListController::~ChordsFavoritesListController()
{
    if (mSelector) {
        // The wheel outlives no list: closed without telling anybody.
        mSelector->closed.Remove(makeDelegate(this, &ChordsFavoritesListController::onSelectorClosed));
        mSelector->changed.Remove(makeDelegate(this, &ChordsFavoritesListController::onChordChanged));
        mSelector->Close(true);
        mSelector = nullptr;
    }
    DisconnectFromView();
}

bool ChordsFavoritesListController::ConnectToView(Pane* pane)
{
    mView = FindInPage<ListView>(pane, kListId);
    if (!mView)
        return false;
    mView->SetDataSource(this);
    mView->mSelectionChanged.Add(
        MemberDelegate(this, &ChordsFavoritesListController::onSelectionChanged).get());
    mView->mSelectionMoved.Add(makeDelegate(this, &ChordsFavoritesListController::onSelectionMoved));
    mView->mRowMouse.Add(makeDelegate(this, &ChordsFavoritesListController::onRowMouse));
    mView->mKeyDown.Add(makeDelegate(this, &ChordsFavoritesListController::onKeyDown));
    mView->mContextMenu.Add(makeDelegate(this, &ChordsFavoritesListController::onContextMenu));
    mView->mMenuCommand.Add(makeDelegate(this, &ChordsFavoritesListController::onMenuCommand));
    mView->mDragEvent.Add(makeDelegate(this, &ChordsFavoritesListController::onDrag));
    if (mChordTrack) {
        // The listener is kept in a member so that the very same delegate can be removed later.
        mTrackListener = MemberDelegate(this, &ChordsFavoritesListController::chordTrackChanged);
        mChordTrack->Changed().Add(mTrackListener);
    }
    // Fills the track rows for the first time. This also runs without a chord track, leaving that
    // part empty, and it sends a kSaveState.
    chordTrackChanged();
    return true;
}

void ChordsFavoritesListController::DisconnectFromView()
{
    // Comes before the view test, so the early return below cannot leave the chord track with a
    // listener to this object.
    if (mChordTrack && mTrackListener)
        mChordTrack->Changed().Remove(mTrackListener);
    mTrackListener = Ref<Delegate>();
    if (!mView)
        return;
    mView->mSelectionChanged.Remove(
        MemberDelegate(this, &ChordsFavoritesListController::onSelectionChanged).get());
    mView->mSelectionMoved.Remove(makeDelegate(this, &ChordsFavoritesListController::onSelectionMoved));
    mView->mRowMouse.Remove(makeDelegate(this, &ChordsFavoritesListController::onRowMouse));
    mView->mKeyDown.Remove(makeDelegate(this, &ChordsFavoritesListController::onKeyDown));
    mView->mContextMenu.Remove(makeDelegate(this, &ChordsFavoritesListController::onContextMenu));
    mView->mMenuCommand.Remove(makeDelegate(this, &ChordsFavoritesListController::onMenuCommand));
    mView->mDragEvent.Remove(makeDelegate(this, &ChordsFavoritesListController::onDrag));
    if (mView->DataSource() == this)
        mView->SetDataSource(nullptr);
    mView = nullptr;
}

void ChordsFavoritesListController::Reload()
{
    if (mView)
        mView->ReloadData();
}

long ChordsFavoritesListController::NumberOfRows(ListView*)
{
    return favorites().Rows() + static_cast<long>(mTrackChords.size()) + 2;
}

bool ChordsFavoritesListController::isTrackRow(long row) const
{
    return row > favorites().Rows() + 1;
}

// Gives null for headings and rows out of range. For a track row the pointer leads into
// mTrackChords and is void once chordTrackChanged refills it, so copy the chord before anything
// that can trigger that.
const Kord* ChordsFavoritesListController::ChordAt(long row)
{
    const PaddedChordList fav = favorites();
    if (row >= 1 && row <= fav.Rows())
        return fav.At(static_cast<int>(row - 1));
    const long t = row - fav.Rows() - 2;
    return t >= 0 && t < static_cast<long>(mTrackChords.size()) ? &mTrackChords[static_cast<size_t>(t)]
                                                                : nullptr;
}

String ChordsFavoritesListController::ChordName(const Kord& chord) const
{
    // A chord that is not regular or fails the check is not passed to the name conversion; a fret
    // chord shows its own name and others stay blank.
    if (!chord.isRegularKord() || !checkedchord::KordSound(chord))
        return chord.isFretKord() ? String(std::string(chord.name()).c_str()) : String();
    // Works on a copy, because the signs filled in below are for display and must not reach the
    // stored chord. Only a sign of 0 is replaced; one already set is kept.
    Kord shown = chord;
    const int preferred = mKnobs && mKnobs->Par(0) != 0 ? -1 : 1;
    if (shown.sign() == 0)
        shown.setSign(preferred);
    if (shown.bassSign() == 0)
        shown.setBassSign(preferred);
    const AChord_t name = AChord_Kord::toAChord_t(shown);
    String text = name.say(false);
    text += name.sayPos();
    return text;
}

String ChordsFavoritesListController::TextAt(ListView*, long row, int column)
{
    const int p = favorites().Rows();
    if (column != 0)
        return {};
    if (row == 0)
        return kFavoritesHeading;
    if (row == p + 1)
        return kTrackHeading;
    const Kord* chord = ChordAt(row);
    return chord ? ChordName(*chord) : String();
}

void ChordsFavoritesListController::saveState()
{
    if (mInterchange)
        mInterchange->fav_command(IFavoritesInterchange::kSaveState, String(), String(), 0);
}

// Rebuilds the track rows from the chord track, each different chord once, in order of first use:
// C, G, C, F gives C, G, F.
void ChordsFavoritesListController::chordTrackChanged()
{
    mTrackChords.clear();
    if (mChordTrack) {
        std::vector<std::pair<long, Kord>> events;
        // The 1 added puts the position of the last chord inside the requested range.
        mChordTrack->GetChords(0, mChordTrack->GetLastChordPosition() + 1, events);
        for (const auto& [tick, chord] : events) {
            if (std::find(mTrackChords.begin(), mTrackChords.end(), chord) == mTrackChords.end())
                mTrackChords.push_back(chord);
        }
    }
    Reload();
    saveState();
}

// Keeps the first of equal chords and the order of the rest, so a duplicate just appended is the
// one that disappears. Rows after a dropped chord move up.
void ChordsFavoritesListController::makeFavChordsUnique()
{
    std::vector<Kord>* list = chords();
    if (!list)
        return;
    std::vector<Kord> unique;
    for (const Kord& k : *list) {
        if (std::find(unique.begin(), unique.end(), k) == unique.end())
            unique.push_back(k);
    }
    *list = unique;
}

void ChordsFavoritesListController::onSelectionChanged(int row)
{
    if (!mView)
        return;
    const int p = favorites().Rows();
    // Unlike in the pattern list, the first heading clears the selection instead of passing it to
    // row 1; the second still passes it down.
    if (row == 0)
        row = -1;
    else if (row == p + 1)
        row = p + 2;
    mView->SelectItem(row);
}

bool ChordsFavoritesListController::onSelectionMoved(int from, int to)
{
    if (!mView)
        return false;
    const int p = favorites().Rows();
    int row = to;
    if (to == 0)
        row = 1;
    else if (to == p + 1)
        row = to > from ? p + 2 : p;
    // When the target is no heading, false leaves the move to the caller. With p at 3, a move from
    // 5 to 4 is redirected to 3.
    if (row == to)
        return false;
    mView->SelectItem(row);
    return true;
}

void ChordsFavoritesListController::startDrag(const Kord& chord)
{
    if (!mView)
        return;
    Ref<ClipData> data = ClipData::New();
    const std::string form = checkedchord::KordBytes(chord);
    // An empty form means the chord has no byte form, so no drag begins.
    if (!data || form.empty())
        return;
    StreamBuffer bytes(form.data(), form.size());
    data->addItem(ZV_FMT_CHORD, bytes);
    mView->StartDrag(data.get());
}

void ChordsFavoritesListController::onRowMouse(const MouseEvent& e, int row)
{
    const Kord* chord = ChordAt(row);
    if (e.type == kMouseDrag) {
        if (chord)
            startDrag(*chord);
        return;
    }
    if (e.type != kMouseDown || e.button != MouseButtons::Left)
        return;
    if (e.clickCount == 2) {
        // Double-clicking a favourite edits it; the first heading or a row without a chord passes
        // -1, which starts a new chord. Track chords cannot be edited.
        if (!isTrackRow(row))
            _editChord(row >= 1 && chord ? row : -1, e.position);
        return;
    }
    if (chord && mAudition)
        mAudition->PlayChord(*chord);
}

bool ChordsFavoritesListController::onKeyDown(int key, unsigned)
{
    if (key != kFavoritesReturnKey || !mView)
        return false;
    const long row = mView->GetSelection();
    // On a track row the key is consumed without effect, so it does not go on to another handler.
    if (isTrackRow(row))
        return true;
    _editChord(row >= 1 && ChordAt(row) ? static_cast<int>(row) : -1, Point(0, 0));
    return true;
}

void ChordsFavoritesListController::onContextMenu(int row, MenuItemListImpl& menu)
{
    const int count = favorites().Count();
    const bool editable = row <= count && count > 0;
    AddItem(menu, "Insert into track", kInsert, ChordAt(row) != nullptr);
    menu.Add(MenuSeparator());
    AddItem(menu, "Add chord", kAdd, true);
    AddItem(menu, "Edit chord", kEdit, editable);
    menu.Add(MenuSeparator());
    AddItem(menu, "Import from *.txt file", kImport, true);
    menu.Add(MenuSeparator());
    AddItem(menu, "Remove", kRemove, editable);
    AddItem(menu, "Remove all", kRemoveAll, editable);
}

void ChordsFavoritesListController::onMenuCommand(int row, int id)
{
    std::vector<Kord>* list = chords();
    switch (id) {
    case kImport: {
        String path;
        if (mFiles
            && mFiles->Choose(
                mView ? mView->systemWindow() : nullptr, true, "Text Document (*.txt)", "txt", "", path))
            importChordsFromFile(path);
        break;
    }
    case kRemoveAll:
        if (mInterchange)
            mInterchange->fav_ChordsClear();
        Reload();
        break;
    case kEdit:
        _editChord(row, Point(0, 0));
        break;
    case kRemove:
        // Row 1 is list index 0. The upper bound is the real list size, so a filler row below the
        // last chord removes nothing.
        if (list && row >= 1 && row <= static_cast<int>(list->size())) {
            list->erase(list->begin() + (row - 1));
            Reload();
            if (mView)
                mView->SelectItem(-1);
            saveState();
        }
        break;
    case kInsert:
        if (const Kord* chord = ChordAt(row); chord && mInterchange)
            mInterchange->fav_command(IFavoritesInterchange::kInsertChord, *chord);
        break;
    case kAdd:
        _editChord(-1, Point(0, 0));
        break;
    default:
        break;
    }
}

bool ChordsFavoritesListController::onDrag(Pane*, DragEvent& e)
{
    if (!mView)
        return false;
    const bool chordData = e.hasDataType(ZV_FMT_CHORD);
    if (!chordData && !e.hasDragFiles() && !e.hasText())
        return false;
    if (e.action == kDragEntered || e.action == kDragMoved)
        return true;
    if (e.action != kDragDropped)
        return false;
    // Files are tried before text, and text before chord bytes, so a drag that offers several
    // kinds is taken as the first of these. Files and text replace the whole list wherever they
    // are dropped, using only the first file; a chord is added and needs a valid row.
    if (e.hasDragFiles()) {
        std::vector<String> paths;
        return e.getDragFiles(paths) && !paths.empty() && importChordsFromFile(paths.front());
    }
    if (e.hasText()) {
        String text;
        return e.getText(text) && importChordsFromString(text);
    }
    const int row = mView->PositionByPoint(e.position);
    std::vector<Kord>* list = chords();
    if (!list || row < 0 || row > favorites().Rows())
        return false;
    StreamBuffer bytes;
    Kord chord;
    // A chord's stream form is at most 23 bytes; anything longer is no chord.
    if (!DraggedBytes(e, ZV_FMT_CHORD, 23, bytes)
        || !checkedchord::ReadCheckedKord(bytes.GetBuffer(), bytes.GetSize(), chord))
        return false;
    const size_t before = list->size();
    list->push_back(chord);
    makeFavChordsUnique();
    Reload();
    // The size shows whether the chord was new: with 4 different chords a duplicate makes 5, is
    // dropped again to 4, and the selection stays. A new one is last, and its row equals the list
    // size because of the heading.
    if (list->size() > before)
        mView->SelectItem(static_cast<long>(list->size()));
    saveState();
    return true;
}

bool ChordsFavoritesListController::finalizeImport(const std::string& uri)
{
    std::vector<Kord>* list = chords();
    TextSong::RawSong song;
    if (!list || !song.load(uri))
        return false;
    // Cleared only once the song has loaded, so a failed import keeps the old favourites. A song
    // that loads without usable chords leaves the list empty.
    list->clear();
    for (TextSong::RawSong::Chord c : song.chordsUnique()) {
        // The recogniser marks a position it only implied as negative; the list keeps
        // the position itself, and none (0) for anything else.
        c.position = std::abs(c.position) <= checkedchord::kMaxPosition ? std::abs(c.position) : 0;
        const Kord k = AChord_Kord::toKord(c);
        // The list is searched although the song's chords are already unique, because dropping the
        // sign of a position can make two equal: 2 and -2, when within the limit, both become 2.
        if (checkedchord::KordSound(k) && std::find(list->begin(), list->end(), k) == list->end())
            list->push_back(k);
    }
    Reload();
    if (mView)
        mView->SelectItem(-1);
    saveState();
    return true;
}

bool ChordsFavoritesListController::importChordsFromFile(const String& path)
{
    // The prefix sets the source apart, since files and dropped text go through the same loader.
    return finalizeImport("file://" + Std(path));
}

bool ChordsFavoritesListController::importChordsFromString(const String& text)
{
    return finalizeImport("data://" + Std(text));
}

void ChordsFavoritesListController::_editChord(int row, Point point)
{
    // One edit at a time: mSelector stays set until onSelectorClosed clears it, and the edit
    // fields below describe that single edit.
    if (mSelector || !mView)
        return;
    std::vector<Kord>* list = chords();
    auto* selector = new ChordSelector();
    selector->Connect(mEngine, mKnobs);
    mEditRow = row;
    mNewChord = row == -1;
    mEditedList = nullptr;
    mEditedIndex = -1;
    // Only favourites are looked up, by the real list size. A filler or track row gives null and
    // so ends up as a new chord.
    const Kord* chord = row >= 1 && list && row <= static_cast<int>(list->size())
        ? &(*list)[static_cast<size_t>(row - 1)]
        : nullptr;
    const bool usable = chord && chord->kind() != Kord::kEmpty
        && (!chord->isRegularKord() || (chord->root() >= 0 && chord->type() >= 0));
    if (usable) {
        // Keeps what a cancel needs: the chord as it was, its index and the list it came from,
        // since onChordChanged overwrites the entry while the selector is open.
        mEditedList = list;
        mEditedIndex = row - 1;
        mSavedChord = *chord;
        selector->SetChord(*chord);
    } else {
        // With -1 the list is not touched yet; the first change in onChordChanged appends the
        // chord.
        mEditRow = -1;
        mNewChord = true;
        mView->SelectItem(-1);
        selector->SetChord(Kord(-1, 0, -1, 1, 0, 0));
    }
    // Attached after SetChord, so that loading the starting chord cannot be taken for a change by
    // the user.
    selector->changed.Add(makeDelegate(this, &ChordsFavoritesListController::onChordChanged));
    selector->closed.Add(makeDelegate(this, &ChordsFavoritesListController::onSelectorClosed));
    Pane* root = mView->GetTopmostAncestor();
    const Point world = mView->PositionInWorld();
    const Point rootAt = root->PositionInWorld();
    // Turns a point in the list into one relative to the topmost pane, by way of world positions.
    // With the list at (300, 200), the root at (100, 50) and the point (10, 20), the anchor is
    // (210, 170) before the minimum height is applied.
    Point at(world.x - rootAt.x + point.x, world.y - rootAt.y + std::max(point.y, 0));
    at.y = std::max(at.y, kMinimumSelectorY);
    selector->ownerIndex = mEditRow;
    selector->anchor = at;
    // Set before Create, so that a callback during creation already finds the selector registered
    // and _editChord refuses a second one.
    mSelector = selector;
    selector->Create(root, root->Bounds());
}

void ChordsFavoritesListController::onChordChanged(ChordSelector* selector, bool play)
{
    std::vector<Kord>* list = chords();
    if (!list || !selector)
        return;
    const Kord chord = selector->chord;
    if (play && mAudition)
        mAudition->PlayChord(chord);
    if (mEditRow < 0) {
        list->push_back(chord);
        // The new chord's row is remembered, so later changes overwrite it instead of adding more.
        // With 4 chords the first change appends a fifth and sets row 5; the next one writes index
        // 4.
        mEditRow = static_cast<int>(list->size());
    } else if (mEditRow >= 1 && mEditRow <= static_cast<int>(list->size())) {
        (*list)[static_cast<size_t>(mEditRow - 1)] = chord;
    }
    Reload();
    saveState();
}

void ChordsFavoritesListController::onSelectorClosed(ChordSelector*, bool cancelled)
{
    std::vector<Kord>* list = chords();
    mSelector = nullptr;
    if (list) {
        // A cancelled edit puts the saved chord back, but only if the list is still the same one
        // and the index still fits.
        if (cancelled && mEditedList == list && mEditedIndex >= 0
            && mEditedIndex < static_cast<int>(list->size()))
            (*list)[static_cast<size_t>(mEditedIndex)] = mSavedChord;
        else if (cancelled && mNewChord && mEditRow >= 1 && mEditRow <= static_cast<int>(list->size()))
            list->erase(list->begin() + (mEditRow - 1));
        else if (!cancelled)
            makeFavChordsUnique();
    }
    mEditedList = nullptr;
    Reload();
    saveState();
    if (mView) {
        mView->SetFocus();
        // An existing selection is kept; otherwise the row just edited is selected.
        if (mView->GetSelection() < 0 && mEditRow >= 0)
            mView->SelectItem(mEditRow);
    }
}

} // namespace Zorvanta
