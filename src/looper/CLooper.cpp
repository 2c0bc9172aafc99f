// The pattern player: construction, facets, the library-tree registry, loading, and what
// runs on the audio thread. Its state block is in LooperState.cpp, the patterns folder,
// names and MIDI export in PatternNames.cpp.

#include "looper/CLooper.h"

#include "base/Delegate.h"
#include "looper/PatternTree.h"
#include "looper/TrackUtil.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace Zorvanta;

// Changed with atomic builtins by the constructor and destructor, because the exported symbol has
// to stay a plain long while players may come and go on different threads.
long g_lComponents = 0;
long g_lServerLocks = 0;

MidiEffect* CreateMidiEffect()
{
    return new CLooper;
}

namespace {

// The library trees shared by the players of one folder.
struct TreeRegistry {
    // Guards both maps. A tree and its entries in the two maps are created and removed under this
    // one lock, so a folder found here has a tree with at least one player.
    CriticalSection lock;
    std::map<String, PatternTree*> folders;
    std::multimap<PatternTree*, CLooper*> players;
};

TreeRegistry& Registry()
{
    // Built on first use, which C++ makes safe between threads, so it does not depend on the order
    // in which static objects are constructed.
    static TreeRegistry registry;
    return registry;
}

} // namespace

long CLooper::ComponentCount()
{
    return __atomic_load_n(&g_lComponents, __ATOMIC_SEQ_CST);
}

CLooper::CLooper()
{
    __atomic_add_fetch(&g_lComponents, 1, __ATOMIC_SEQ_CST);
    SetPatDirToDefault();
    SetDefaultParameters(mParams);
}

CLooper::~CLooper()
{
    // The engine was given the address of mParams, which is declared after mEngine and would
    // therefore be destroyed before it. Dropping the engine here ends it while the members it uses
    // still exist.
    mEngine.reset();
    __atomic_sub_fetch(&g_lComponents, 1, __ATOMIC_SEQ_CST);
    leaveTree();
}

void* CLooper::get_interface(const char* name)
{
    if (!name)
        return nullptr;
    // Each facet is a separate base, whose address may differ from that of the object. The cast
    // must come before the conversion to void*, and the caller must cast back to exactly the type
    // it named.
    if (std::strcmp(name, "Zorvanta::ILooper") == 0)
        return static_cast<ILooper*>(this);
    if (std::strcmp(name, "Zorvanta::ILooperInit") == 0)
        return static_cast<ILooperInit*>(this);
    if (std::strcmp(name, "CLooper") == 0)
        return this;
    if (std::strcmp(name, "AbstractLooper") == 0)
        return static_cast<AbstractLooper*>(this);
    return BasicPatternPlayer::get_interface(name);
}

// ---------------------------------------------------------------------------------------
// Connection and the tree registry

void CLooper::connect()
{
    // Taken care of before mLock is entered, so the registry lock is not requested while the
    // player's lock is held. disconnect keeps the same separation by closing its block before
    // leaveTree.
    attachTree();
    CriticalSectionLock hold(mLock);
    mEngine = std::make_unique<Looper>(mPlay, mLock, *mContext, &mParams);
    // A tempo type chosen while disconnected was only stored, so each new engine has to be told.
    mEngine->TempoType(mTempoType);
}

void CLooper::disconnect()
{
    {
        CriticalSectionLock hold(mLock);
        mEngine.reset();
    }
    disconnectListeners();
    leaveTree();
}

void CLooper::attachTree()
{
    // Connecting again, perhaps with another folder, must not leave a second entry for this
    // player. If it was the old tree's last player, that tree is deleted and a new one is built
    // even for the same folder.
    leaveTree();
    const String folder = GetPatternsDir();
    TreeRegistry& r = Registry();
    CriticalSectionLock hold(r.lock);
    // A reference to the map's own slot: an unknown folder gets a null entry, and the assignment
    // below fills it in place. A second player of the same folder finds the pointer set and shares
    // the tree.
    PatternTree*& tree = r.folders[folder];
    if (!tree) {
        tree = new PatternTree;
        tree->SetRoot(folder.c_str());
        tree->setNotifyProc(&CLooper::TreeChanged);
        // Watching starts last, when the root and the notify procedure are already in place.
        tree->setWatching(true);
    }
    r.players.emplace(tree, this);
    mTree = tree;
}

void CLooper::leaveTree()
{
    // Makes a repeated call harmless: after disconnect has cleared mTree, the destructor's call
    // does nothing.
    if (!mTree)
        return;
    PatternTree* unused = nullptr;
    {
        TreeRegistry& r = Registry();
        CriticalSectionLock hold(r.lock);
        // The range holds every player of this tree; only this player's entry goes, and the loop
        // stops there because erasing invalidates the iterator.
        auto [first, last] = r.players.equal_range(mTree);
        for (auto it = first; it != last; ++it) {
            if (it->second == this) {
                r.players.erase(it);
                break;
            }
        }
        if (r.players.count(mTree) == 0) {
            // Found by the tree, not by the folder: the folder may have changed since.
            for (auto it = r.folders.begin(); it != r.folders.end(); ++it) {
                if (it->second == mTree) {
                    r.folders.erase(it);
                    break;
                }
            }
            unused = mTree;
        }
        mTree = nullptr;
    }
    // Destroyed outside the registry lock: its watch waits for a notification under way,
    // which takes that lock.
    delete unused;
}

void CLooper::TreeChanged(PatternTree* tree)
{
    TreeRegistry& r = Registry();
    // Held through the broadcasts as well: a player leaving on another thread needs this lock in
    // leaveTree, so the collected pointers stay valid until the last one has been notified.
    CriticalSectionLock hold(r.lock);
    std::vector<CLooper*> players;
    auto [first, last] = r.players.equal_range(tree);
    for (auto it = first; it != last; ++it)
        players.push_back(it->second);
    for (CLooper* player : players)
        player->broadcast(&Listener::patternsChanged);
}

// ---------------------------------------------------------------------------------------
// Flags and parameters

void CLooper::Enable()
{
    // exchange returns the previous value, so listeners hear only of a real change, and of two
    // simultaneous calls just one broadcasts.
    if (!mEnabled.exchange(true))
        broadcast(&Listener::update);
}

void CLooper::Disable()
{
    if (mEnabled.exchange(false))
        broadcast(&Listener::update);
}

void CLooper::setThru(bool on)
{
    mThru.store(on);
    broadcast(&Listener::stateChanged);
}

void CLooper::SetChPort(short channel, short port)
{
    mChannel = channel;
    mPort = port;
    broadcast(&Listener::RefreshChPort);
}

void CLooper::VelocityShift(int velocity)
{
    mParams.setVelocityOffset(std::clamp(velocity, -127, 127));
    broadcast(&Listener::update);
}

void CLooper::TempoType(int type)
{
    if (type < Looper::kHalfTempo || type > Looper::kDoubleTempo)
        type = Looper::kNormalTempo;
    mTempoType = type;
    if (mEngine)
        mEngine->TempoType(type);
    // The published length includes the tempo factor, so it must be computed again after
    // mTempoType changes, even without an engine.
    CriticalSectionLock hold(mLock);
    publishDisplayLength();
}

PatternPlayParameters::Range CLooper::getDnDRepeat()
{
    return {looper::config::kMinDragRepeat, looper::config::kMaxDragRepeat, mDragRepeat};
}

// ---------------------------------------------------------------------------------------
// Observers of the host extension

bool CLooper::AddObserver(IZVSSExDurnhelm::PatternObserver* observer)
{
    if (!observer)
        return false;
    mBridge.mObservers.add(observer);
    // The bridge joins the player's listeners with the first observer and leaves with the last, so
    // without observers no pattern change is forwarded.
    if (mBridge.mObservers.size() == 1)
        AddLooperListener(&mBridge);
    return true;
}

bool CLooper::RemoveObserver(IZVSSExDurnhelm::PatternObserver* observer)
{
    const bool removed = mBridge.mObservers.removeAll(observer);
    if (removed && mBridge.mObservers.empty())
        RemoveLooperListener(&mBridge);
    return true;
}

void CLooper::PatternChangeNotifier::patternSelected()
{
    mObservers.forEach([](IZVSSExDurnhelm::PatternObserver* o) { o->PatternChanged(); });
}

// ---------------------------------------------------------------------------------------
// Tracks

void CLooper::publishDisplayLength()
{
    // GetLastTick reads mDisplay and mTempoType, so this must follow every change of either; the
    // callers here hold mLock.
    mDisplayLength.store(GetLastTick(&mDisplay));
    mDisplayTPQ.store(mDisplay.mTPQ);
}

void CLooper::set_track(const CMidiTrack& track)
{
    CMidiTrack display(track);
    CMidiTrack play = tie_track_loop(track);
    {
        CriticalSectionLock hold(mLock);
        looper::SwapTracks(mDisplay, display);
        looper::SwapTracks(mPlay, play);
        // The pattern takes the track's own name, or an empty one. Loaders that know a better name
        // therefore set it after set_track, or it would be overwritten.
        const char* name = mDisplay.Name();
        mPattern = name ? name : "";
        if (mEngine)
            mEngine->reset();
        publishDisplayLength();
    }
    // The old tracks are freed here, after the lock.
}

void CLooper::Clear()
{
    // Declared before the lock so that they are destroyed after it is released: following the
    // swaps they hold the old tracks, whose freeing should not lengthen the locked time.
    CMidiTrack display, play;
    CriticalSectionLock hold(mLock);
    // The empty tracks keep the old resolution, so the tick conversion in getCurrentTick goes on
    // with the same TPQ.
    display.mTPQ = mDisplay.mTPQ;
    play.mTPQ = mPlay.mTPQ;
    looper::SwapTracks(mDisplay, display);
    looper::SwapTracks(mPlay, play);
    mPattern.Empty();
    if (mEngine)
        mEngine->reset();
    publishDisplayLength();
}

void CLooper::ChangePattern(const char* style, const char* pattern)
{
    if (!mTree || !style || !pattern)
        return;
    Zorvanta::Pattern found;
    {
        // The tree is read only inside this block. The pattern is copied out, so loading the track
        // happens without the reader; an unknown pattern returns with the current one untouched.
        PatternTree::Reader reading(*mTree);
        DirectoryTrees::LeafIterator it = mTree->FindNode(String(style));
        if (!it.find(pattern))
            return;
        found = Zorvanta::Pattern(it.Current());
    }
    CMidiTrack track;
    found.LoadTo(&track);
    set_track(track);
    SetStyleName(style);
    SetPatternName(pattern);
    broadcast(&Listener::loaded);
}

void CLooper::ChangePattern(const Zorvanta::Pattern& pattern, long position)
{
    ZV_SAFE_ASSERT_RETURN(position == 0, );
    CMidiTrack track;
    pattern.LoadTo(&track);
    set_track(track);
    broadcast(&Listener::loaded);
}

bool CLooper::LoadTrack(InputStream& in, const char* name)
{
    CMidiTrack track;
    const bool ok = track.Load(in, nullptr, nullptr) == 0;
    // Whatever was read replaces the current pattern even when Load reports an error; the caller
    // learns of that from the result alone.
    set_track(track);
    if (name)
        SetPatternName(name);
    broadcast(&Listener::patternSelected);
    return ok;
}

// The display track changes only on the control thread, which also draws: no lock, so a
// long drawing never keeps the audio thread from the play track.
void CLooper::DrawEvents(Delegate1<const CMidiTrack&>& draw)
{
    draw(mDisplay);
}

bool CLooper::IsEmpty() const
{
    return mDisplay.mLastTick < 1;
}

int CLooper::GetMeasures(CMidiTrack* track)
{
    return static_cast<int>((track ? track : &mDisplay)->numberOfBars());
}

long CLooper::GetLastTick(CMidiTrack* track)
{
    const CMidiTrack& t = track ? *track : mDisplay;
    // Whole bars, not the last event: two bars of 960 ticks give 1920, 3840 at half tempo and 960
    // at double tempo. An empty result becomes 1, so the length can serve as a divisor.
    long length = t.numberOfBars() * t.barLength();
    if (mTempoType == Looper::kHalfTempo)
        length *= 2;
    else if (mTempoType == Looper::kDoubleTempo)
        length /= 2;
    return std::max(length, 1L);
}

long CLooper::getCurrentTick()
{
    Looper* engine = mEngine.get();
    if (!engine)
        return 0;
    long tick = engine->nextFrom();
    const long contextTPQ = mContext->TPQ();
    const long displayTPQ = mDisplayTPQ.load();
    // The engine counts in the context's ticks, the display track in its own: tick 960 at 480 per
    // quarter becomes 480 at 240. The test for a positive context TPQ also prevents a division by
    // zero.
    if (tick != 0 && contextTPQ != displayTPQ && contextTPQ > 0)
        tick = tick * displayTPQ / contextTPQ;
    return tick;
}

long CLooper::getCurrentLoopTick()
{
    const long tick = getCurrentTick();
    if (tick < 0)
        return tick;
    // With a loop of 3840 ticks, tick 5000 gives 1160. Negative ticks have already been returned
    // as they are.
    return tick % std::max(mDisplayLength.load(), 1L);
}

// ---------------------------------------------------------------------------------------
// The audio thread

void CLooper::processStart(long)
{
    broadcast(&Listener::startPlaying);
}

void CLooper::processStop(long)
{
    broadcast(&Listener::stopPlaying);
}

void CLooper::notifyPosition(long before)
{
    // An engine that has not moved causes no report. The pointer needs no test because process has
    // checked it.
    if (mEngine->nextFrom() != before)
        broadcast(&Listener::playingAt, static_cast<int>(getCurrentLoopTick()));
}

void CLooper::process(long from, long to, MidiQueue& queue)
{
    Looper* engine = mEngine.get();
    if (!engine)
        return;
    const long before = engine->nextFrom();
    // Silent play comes first and moves the engine on even in a disabled player; otherwise a
    // disabled player leaves its engine where it is.
    if (mSilent.load() || (IsEnabled() && isThru())) {
        // The pattern keeps its place and plays nothing: the processing context discards.
        engine->process(from, to, *mContext, 0);
        notifyPosition(before);
    } else if (isActive()) {
        LooperProcessContext out(queue, from, mContext->TPQ());
        engine->process(from, to, out, 0);
        notifyPosition(before);
    }
}

void CLooper::processInput(MidiQueue& queue)
{
    Looper* engine = mEngine.get();
    if (!engine || !isActive())
        return;
    // The index advances only past an event that stays, since a removal brings the next event to
    // the same place.
    for (int i = 0; i < queue.size();) {
        const MidiEvent e = queue.at(i);
        bool consumed = true;
        if ((e.status & 0xF0) == 0xE0 && mParams.hasFlag(LooperParameters::kPitchWheel)) {
            // Joins the two 7-bit halves and centres them: 0 and 64 give 0, and the ends are -8192
            // and 8191. With the flag off, the wheel event stays in the queue.
            engine->processPitchWheel(e.time, (e.data1 + 128 * e.data2) - 8192);
        } else if (e.status == 0xBF && e.data1 == 127) {
            const int x = e.data2;
            // 100 is neutral, and 0 is treated the same instead of as the strongest cut. Above,
            // steps are halved: 120 gives 10 and 127 gives 13. Below, they are divided by three:
            // 40 gives -20 and 1 gives -33.
            engine->setVeloAdd(x == 0 || x == 100 ? 0 : (x > 100 ? (x - 100) / 2 : (x - 100) / 3));
        } else if ((e.status & 0xF0) == 0xC0) {
            // Unlike the broadcasts, this goes through withFirst, and the event is consumed
            // whether or not a listener took it.
            mListeners.withFirst([&](Listener* l) { l->programChange(e.data1); });
        } else {
            consumed = false;
        }
        if (consumed)
            queue.removeEventAt(i);
        else
            ++i;
    }
}
