/*
 * Connects the pattern library browser to the preview player, the MIDI part and the song-track
 * controller. Choosing a pattern records its style and name and loads it into the preview player;
 * inserting sends the recorded address on to the song controller, which is reached only through an
 * alive flag. AfterCreatePane connects the views and listeners, and BeforeDestroyPane undoes this
 * and also runs before a new attachment. Notices from other threads are handed to the UI thread
 * before they touch views or controllers. When a filter exists, the style tree shows its filtered
 * copy, so lookups for display go there and not to the library.
 */
#include "editor/PatternLibraryController.h"

#include "base/Assert.h"
#include "base/LogFile.h"
#include "base/RealTime.h"
#include "editor/Config.h"
#include "editor/LibraryFilterState.h"
#include "editor/LooperController.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"
#include "looper/MidiEffect.h"
#include "looper/PatternTrack.h"
#include "plugin/MidiContext2.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Pane.h"
#include "ui/TreeView.h"
#include "ui/UiThread.h"

#include <string>
#include <string_view>

namespace Zorvanta {

namespace {

// A path without the separators at its end.
String Trimmed(const String& path)
{
    // "Rock\Slow\" becomes "Rock\Slow", and a path of separators alone becomes empty, which stands
    // for the root. The copy through std::string supplies the terminator that a shortened view
    // lacks.
    std::string_view text = path.View();
    while (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.remove_suffix(1);
    return String(std::string(text).c_str());
}

} // namespace

// The MIDI part's preview-state listener. It is counted on its own: a notification that a
// control thread is still delivering after the controller unsubscribed reaches only this
// object, which keeps the controller's alive flag and the latest state.
class PatternLibraryController::PreviewListener : public detail::OwnListener<Delegate1<bool>> {
public:
    explicit PreviewListener(PatternLibraryController& owner) : mOwner(&owner), mAlive(owner.AliveToken()) {}

    // [any]
    void operator()(bool on) override
    {
        // The state is stored before the pending flag is touched, so a delivery already queued
        // picks up the newest value. If on, off and on arrive before the queued task runs, a
        // single delivery shows the last one.
        mOn.store(on);
        if (UiThread::IsCurrent()) {
            // This direct call shows the newest state, so a delivery still in the queue should
            // find nothing left to take.
            mPending.store(false);
            if (mAlive->IsAlive())
                mOwner->onPreview(on);
            return;
        }
        // One hand-over at a time: it reads the latest state when it runs.
        if (mPending.exchange(true) || IsAudioThread())
            return; // the audio thread leaves it to the controller's tick
        UiTaskQueue::Post(new Deliver(this));
    }

    // [UI] The state waiting to be shown, if any.
    bool Take(bool& on)
    {
        // The flag is cleared before the state is read. A change arriving in between sets the flag
        // again and gets its own delivery, whereas the reverse order could lose it.
        if (!mPending.exchange(false))
            return false;
        on = mOn.load();
        return true;
    }

    // [UI]
    void DeliverNow()
    {
        bool on = false;
        // The alive test comes first, since mOwner may point to a destroyed controller by the time
        // a queued task runs.
        if (mAlive->IsAlive() && Take(on))
            mOwner->onPreview(on);
    }

private:
    class Deliver : public detail::OwnListener<Delegate> {
    public:
        explicit Deliver(PreviewListener* listener) : mListener(listener) {}
        void operator()() override { mListener->DeliverNow(); }

    private:
        // The counted reference keeps the listener alive until the queued task has run, even if
        // the controller has dropped its own.
        Ref<PreviewListener> mListener;
    };

    // A plain pointer that keeps nothing alive; it may be followed only after mAlive has confirmed
    // the controller, on the UI thread.
    PatternLibraryController* mOwner;
    Ref<AliveFlag> mAlive;
    std::atomic<bool> mOn {false};
    std::atomic<bool> mPending {false};
};

PatternLibraryController::PatternLibraryController(IQel* qel, MidiEffect* master, CLooper* preview,
    void* hostObject, GuitarUI::Knobs* knobs, IChordAudition* chordAudition)
    : PatternLibraryOwner(qel), mPreview(preview), mMasterMidi(master), mHostObject(hostObject)
{
    // Construction goes on without a MIDI part, which is why each use of the pointer below is
    // tested.
    ZV_CHECK_OR(mMasterMidi, );
    SetPlayer(preview);
    PatternTree* tree = preview ? preview->GetPatternTree() : nullptr;
    if (mMasterMidi) {
        // The interface is asked for by name and the result cast without a check, so the type in
        // each cast must match the name in the request.
        if (auto* track = static_cast<MidiEffect*>(mMasterMidi->get_interface("PatternTrack")))
            mSongTrack = static_cast<APatternTrack*>(track->get_interface("APatternTrack"));
    }
    mStyles.InitWithController(this, tree);
    mPatterns.InitWithController(this, this);
    mLibrary.InitWithController(this);
    if (mMasterMidi) {
        if (auto* chords = static_cast<MidiEffect*>(mMasterMidi->get_interface("ChordTrack")))
            mChordTrack = static_cast<MidiChordTrack*>(chords->get_interface("MidiChordTrack"));
    }
    // The filter works on the preview player's library and keeps its state there.
    if (preview) {
        // The filter exists only with a preview player, so the other methods test mFilter before
        // using it. The song track and chord track it receives have been looked up above.
        mFilter = std::make_unique<LibraryFilterController>(knobs, chordAudition, qel);
        mFilter->Storage().filterSettings = preview;
        mFilter->Storage().SetPersistent(true);
        mFilter->InitWithController(this, &mActions, tree, preview, &mStyles, mChordTrack, mSongTrack);
    }
    if (mMasterMidi)
        mContext = static_cast<MidiContext2*>(mMasterMidi->get_interface("Zorvanta::MidiContext2"));
    mPreviewListener = Ref<PreviewListener>(new PreviewListener(*this));
    mPreviewCommand = MakeLiveCall(this, &PatternLibraryController::onPreviewButton);
}

PatternLibraryController::~PatternLibraryController()
{
    // Listeners and views are disconnected first, while the members they refer to still exist.
    BeforeDestroyPane();
    if (CLooper* player = PreviewPlayer())
        player->RemoveLooperListener(this);
    if (PatternController* controller = song()) {
        // The link is cleared only if it is still this object's own; another library controller
        // may have been set since.
        if (controller->LibraryController() == &mLink)
            controller->SetLibraryController(nullptr);
        controller->SetPatternSource(nullptr);
    }
    // The filter was given pointers to mActions and mStyles, so it is destroyed here, while both
    // are still there.
    mFilter.reset();
}

// --- Linking and attaching -------------------------------------------------------------

PatternController* PatternLibraryController::song() const
{
    // mSong is not owned and may be destroyed first. Callers go through this method and get null
    // once the alive flag says it is gone.
    return mSong && mSongAlive && mSongAlive->IsAlive() ? mSong : nullptr;
}

PatternController* PatternLibraryController::SongController() const { return song(); }

void PatternLibraryController::SetPatternController(PatternController* controller)
{
    // The previous song controller is released before the new one is stored, because song() reads
    // the fields being replaced. Setting the same controller again skips the release and only
    // renews the links.
    if (PatternController* before = song(); before && before != controller) {
        if (before->LibraryController() == &mLink)
            before->SetLibraryController(nullptr);
        before->SetPatternSource(nullptr);
    }
    mSong = controller;
    mSongAlive = controller ? controller->AliveToken() : Ref<AliveFlag>();
    if (controller) {
        controller->SetLibraryController(&mLink);
        controller->SetPatternSource(&mSource);
    }
}

void PatternLibraryController::AfterCreatePane(Pane* page, int containerId)
{
    Pane* container = page ? page->FindById(containerId) : nullptr;
    if (!container)
        return;
    // An earlier attachment is undone first, so that listeners are not registered twice. It
    // happens only after the container was found, so a failed lookup leaves the current views
    // connected.
    BeforeDestroyPane();
    mPage = page;
    mRoot = page->GetTopmostAncestor();
    mStyles.ConnectToView(container);
    mPatterns.ConnectToView(container);
    mLibrary.ConnectToView(container);
    CLooper* player = PreviewPlayer();
    if (mFilter) {
        // The style tree gets its source before the filter connects to the view.
        mStyles.InitSource(player ? player->GetPatternTree() : nullptr, mFilter.get());
        mFilter->ConnectToView(container);
    }
    if (player)
        player->AddLooperListener(this);
    mPreviewButton = dynamic_cast<Button*>(container->FindById(kPreviewButtonId));
    if (mPreviewButton)
        mPreviewButton->AddCommandListener(mPreviewCommand.get());
    updateView();
    if (mContext) {
        // Subscribing comes last, when the button and the views are in place. The periodic tick is
        // needed as well, because a change reported on the audio thread is only marked as pending
        // and posts no task.
        mContext->mPreviewEvent.Add(mPreviewListener.get());
        mPreviewSubscribed = true;
        if (mRoot)
            mPreviewTick.Start(*mRoot, editor::config::kHandOffPeriodMs);
    }
}

void PatternLibraryController::BeforeDestroyPane()
{
    // This part does not depend on the page and comes before the test for it. The flag pairs each
    // Add with one Remove.
    if (mPreviewSubscribed) {
        mContext->mPreviewEvent.Remove(mPreviewListener.get());
        mPreviewSubscribed = false;
    }
    // Stopping the tick needs the root pane it was started on, so it comes before mRoot is cleared
    // below.
    if (mRoot && mPreviewTick.Running())
        mPreviewTick.Stop(*mRoot);
    if (!mPage)
        return;
    if (mFilter)
        mFilter->DisconnectFromView();
    // The rows stand for nodes of the filter's tree, which is gone now; a view that lives
    // on (a second container was attached) must not keep them.
    if (TreeView* view = mStyles.View())
        view->SetDataSource(nullptr);
    mStyles.DisconnectFromView();
    mPatterns.DisconnectFromView();
    mLibrary.DisconnectFromView();
    if (mPreviewButton)
        mPreviewButton->RemoveCommandListener(mPreviewCommand.get());
    mPreviewButton = nullptr;
    if (CLooper* player = PreviewPlayer()) {
        // Once the listener is removed the player can no longer report a stop, so the playing
        // state is reset here.
        mPlaying.store(false);
        player->RemoveLooperListener(this);
    }
    mRoot = nullptr;
    mPage = nullptr;
}

// --- The browser's owner operations -----------------------------------------------------

void PatternLibraryController::selectStyle(Tree* style) { mPatterns.SetSelectedTree(style); }

void PatternLibraryController::selectStyleAndPattern(String stylePath, String patternPath)
{
    // The address is remembered even without a player; insertRemembered and testSelectedPattern
    // work from these two fields.
    mStyle = stylePath;
    mPattern = patternPath;
    if (CLooper* player = PreviewPlayer())
        player->ChangePattern(stylePath.c_str(), patternPath.c_str());
}

void PatternLibraryController::AddPattern()
{
    if (Tree* style = mPatterns.GetSelectedTree())
        AddPatternTo(StylePathOf(style));
}

void PatternLibraryController::DeletePattern()
{
    Tree* style = mPatterns.GetSelectedTree();
    Leaf* leaf = mPatterns.GetSelectedLeaf();
    // The leaf's path is taken relative to the selected style, so that the style path and the
    // pattern path together name the file.
    if (style && leaf)
        DeletePatternFrom(StylePathOf(style), leaf->PathName(style));
}

void PatternLibraryController::DoPatternDrag()
{
    if (PatternController* controller = song())
        controller->DoPatternDrag();
}

// --- Favourites and inserts -------------------------------------------------------------

void PatternLibraryController::AddPatternToFavorites(const String& style, const String& pattern)
{
    if (mFilter)
        mFilter->fav_command(IFavoritesInterchange::kAddFavorite, style, pattern, 0);
}

void PatternLibraryController::InsertPatternIntoTrack(const String& style, const String& pattern)
{
    // An insert also replaces the remembered address, so InsertCurrentPatternIntoTrack afterwards
    // inserts the same pattern again.
    mStyle = style;
    mPattern = pattern;
    insertRemembered();
}

void PatternLibraryController::InsertPattern(const Pattern&, const String& style, const String& name)
{
    InsertPatternIntoTrack(style, name);
}

void PatternLibraryController::InsertCurrentPatternIntoTrack() { insertRemembered(); }

void PatternLibraryController::insertRemembered()
{
    CLooper* player = PreviewPlayer();
    PatternController* controller = song();
    // An empty pattern name means that nothing has been chosen yet. An empty style is allowed, as
    // it names the library's root.
    if (!controller || mPattern.IsEmpty())
        return;
    // The song track names a style by its folders alone.
    controller->InsertPattern(Trimmed(mStyle).c_str(), mPattern.c_str(), player ? player->TempoType() : 0);
}

void PatternLibraryController::InsertChordIntoTrack(int position, const Kord& chord)
{
    if (PatternController* controller = song())
        controller->InsertChord(position, chord);
}

void PatternLibraryController::InsertChord(const Kord& chord)
{
    if (PatternController* controller = song())
        controller->InsertChord(chord);
}

void PatternLibraryController::Actions::InsertPatternIntoTrack(DirectoryTrees::LeafIterator& at)
{
    Leaf* leaf = at.Current();
    if (!leaf)
        return;
    const Pattern pattern(leaf);
    // Style and name are both taken from the iterator's root, so a leaf found in a sub-style keeps
    // the folders between them in its name.
    mOwner.InsertPattern(pattern, StylePathOf(at.Root()), leaf->PathName(at.Root()));
}

void PatternLibraryController::Actions::StartPatternDrag(const String& style, const String& pattern)
{
    // DoPatternDrag takes no pattern argument, so the dragged one has to be made the current
    // pattern first.
    mOwner.selectStyleAndPattern(style, pattern);
    mOwner.DoPatternDrag();
}

// --- Revealing, stepping, resolving ------------------------------------------------------

bool PatternLibraryController::RevealPatternInTree(String style, String pattern, bool allowFilterOff)
{
    if (!mFilter)
        return false;
    // Both strings are parameters by value, so normalizing them leaves the caller's strings alone.
    LooperControllerTools::normalizePatternStyleAndName(style, pattern);
    return mFilter->RevealPatternInTree(style, pattern, allowFilterOff);
}

bool PatternLibraryController::AdvanceToNextPattern(bool up)
{
    if (mFilter)
        mFilter->onPatternNextAndBack(!up);
    return false;
}

bool PatternLibraryController::testSelectedPattern(Tree* t)
{
    PatternTree* library = Library();
    if (!t || !library || mPattern.IsEmpty())
        return false;
    // The remembered address, and t's, from the library root.
    const std::string remembered
        = std::string(LooperControllerTools::addPathSentinel(mStyle).View()) + std::string(mPattern.View());
    // For the remembered address "Rock\Slow\Beat.mid" and a style "Rock", the prefix is "Rock\"
    // and the rest is "Slow\Beat.mid". The separator in the prefix keeps "Rock" from matching a
    // style named "Rocky". For the root the path is empty and the whole address is used as it is.
    const String stylePath = Trimmed(t->PathName(nullptr));
    std::string relative = remembered;
    if (!stylePath.IsEmpty()) {
        const std::string prefix = std::string(stylePath.View()) + "\\";
        if (remembered.compare(0, prefix.size(), prefix) != 0)
            return false;
        relative = remembered.substr(prefix.size());
    }
    if (relative.empty() || !t->FindLeaf(relative.c_str()))
        return false;
    // t may belong to the filter's copy, so the pattern has to be found in the library as well. A
    // null root from FindNode means that the library has no such style.
    PatternTree::Reader hold(*library);
    DirectoryTrees::LeafIterator in = library->FindNode(stylePath);
    return in.Root() && in.find(relative.c_str());
}

PatternIterator PatternLibraryController::PatternFromTree(const String& style, const String& pattern)
{
    PatternTree* library = Library();
    // An iterator over a null tree is the answer for not found; callers test it with IsValid().
    if (!library || !library->Root())
        return PatternIterator(static_cast<Tree*>(nullptr));
    PatternTree::Reader hold(*library);
    Tree* folder = library->Root()->FindTree(Trimmed(style));
    DirectoryTrees::LeafIterator at(folder);
    if (!at.find(pattern.c_str()))
        return PatternIterator(static_cast<Tree*>(nullptr));
    return PatternIterator(at);
}

const Pattern* PatternLibraryController::Source::PatternFromTree(const String& style, const String& pattern)
{
    PatternIterator at = mOwner.PatternFromTree(style, pattern);
    if (!at.IsValid())
        return nullptr;
    if (PatternTree* library = mOwner.Library()) {
        PatternTree::Reader hold(*library);
        // The pattern is copied under a reader hold, as the one taken during the lookup has ended
        // by now. The returned pointer refers to this single copy, so the next successful lookup
        // overwrites what an earlier caller received.
        mFound = *at;
    }
    return &mFound;
}

// --- Engine notices ----------------------------------------------------------------------

void PatternLibraryController::disconnect()
{
    // Both flags are atomic and set at once on the calling thread. Clearing the player pointers is
    // left to the UI thread, which may get to it later.
    mPlaying.store(false);
    mPlayerGone.store(true);
    if (UiThread::IsCurrent()) {
        finishDisconnect();
        return;
    }
    RunOnUiThread(this, &PatternLibraryController::finishDisconnect);
}

void PatternLibraryController::finishDisconnect()
{
    // The player has emptied its list already; removing is for a player that did not.
    if (mPreview)
        mPreview->RemoveLooperListener(this);
    mPreview = nullptr;
    SetPlayer(nullptr);
}

void PatternLibraryController::stateLoadedFromSave()
{
    // The notice may come on another thread, while the filter and the song's history are handled
    // on the UI thread.
    RunOnUiThread(this, &PatternLibraryController::takeStateLoaded);
}

void PatternLibraryController::takeStateLoaded()
{
    if (mFilter)
        mFilter->loadFullState();
    // The recorded edits hold ticks and indexes of the song that was replaced.
    if (PatternController* controller = song())
        controller->ForgetHistory();
}

// --- Preview -----------------------------------------------------------------------------

void PatternLibraryController::onPreviewButton(Pane*) { RunLooperAudition(); }

void PatternLibraryController::RunLooperAudition()
{
    if (!mContext)
        return;
    // Unless the song is playing, a chord still sounding from the song controller is stopped
    // before the preview is switched.
    if (mContext->State() != MidiContext2::kPlay) {
        if (PatternController* controller = song())
            controller->StopChord();
    }
    // The button is not changed here. Its state follows the notification from the MIDI part
    // through onPreview, so it shows what the preview really does.
    if (!mContext->IsPreviewing()) {
        // The engine switches the pattern mode itself; set here first, its reaction comes
        // before the preview's start whatever the MIDI part does.
        SetLibraryMode();
        mContext->PlayPreview();
    } else {
        mContext->StopPreview();
    }
}

void PatternLibraryController::onPreview(bool on)
{
    // The container's own button when it has one, else the first 97 under the root.
    Pane* pane = mPreviewButton;
    if (!pane && mRoot)
        pane = mRoot->FindById(kPreviewButtonId);
    // A pane with this id that is not a selectable button is ignored, and so is a missing one,
    // since the cast then yields null.
    if (auto* button = dynamic_cast<SelectableButton*>(pane))
        button->setSelected(on);
}

// Shows a state that is still pending, such as one left by the audio thread. With nothing pending
// it does nothing.
void PatternLibraryController::showPreviewState() { mPreviewListener->DeliverNow(); }

// --- View --------------------------------------------------------------------------------

void PatternLibraryController::updateView()
{
    CLooper* player = PreviewPlayer();
    const String title = player ? player->getStyledPatternTitle() : String();
    // The title needs only the player, so it is refreshed even while an update is running and the
    // tree lookups below are skipped.
    mLibrary.UpdatePatternName(title);
    if (IsUpdating()) {
        zv_trace("%s calld in handler.\n", "updateView");
        return;
    }
    PatternTree* library = Library();
    if (!library || !player)
        return;
    // The style tree shows the filter's copy of the library when there is one: the
    // player's folder is looked up in the tree shown, or the expansion never reaches it.
    Tree* style = nullptr;
    if (Tree* filtered = mFilter ? mFilter->filteredTree() : nullptr) {
        style = filtered->FindTree(player->getStyle());
    } else {
        PatternTree::Reader hold(*library);
        if (library->Root())
            style = library->Root()->FindTree(player->getStyle());
    }
    // The pattern list follows only when the expansion ended on the very node that was looked up.
    // If the view shows another tree or the folder is filtered out, the current list stays as it
    // is.
    if (style && mStyles.Expand(player->getStyle()) == style) {
        mPatterns.SetSelectedTree(style);
        mPatterns.SetSelectedPattern(player->getPattern());
    }
}

} // namespace Zorvanta
