/*
 * Supplies the item lists and texts of the enumerated panel parameters, and keeps the registry
 * through which parameter changes reach the controllers. A controller needs Init before it can use
 * its master, and DeInit before it is destroyed. Its registrations become multimap entries keyed
 * by parameter id, which UpdatePar walks for one id and UpdateAll walks in full. Both count their
 * nesting, because a controller called from a walk may change the registry or start another walk.
 * The LED helper stands apart and only swaps a pane's background.
 */
#include "editor/ZuruvoveControllers.h"

#include "ui/ColorTable.h"
#include "ui/Pane.h"

#include <iterator>

namespace Zorvanta::Zuruvove {

namespace {

// These lists hold parameter values, not item positions, and may have gaps: the seventh item here
// is value 8, because 6 and 7 are not offered.
constexpr int kStarPower[] = {0, 1, 2, 3, 4, 5, 8};
constexpr int kOnHold[] = {0, 1, 2, 4, 5};
constexpr int kDirectionPad[] = {0, 1, 2, 3};
constexpr int kWhammy[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr int kSlowStrumOnly[] = {1};
constexpr int kModulationHold[] = {0, 1};

// Texts are indexed by value, so they also cover values the lists leave out. Value 8 reads "Bass 1
// + String 1", although it is item 6 counted from zero. Removing an unoffered text would shift all
// later ones.
const char* const kStarPowerTexts[] = {"As Strum-Down", "Slow Strum", "Bass 1", "Low Strings", "Slide 1",
    "Slide 2", "Bend 1", "Bend 2", "Bass 1 + String 1"};
const char* const kOnHoldTexts[]
    = {"Off", "Harmonics", "Pinch Harmonics", "Bridge Mute", "Slow Strum", "Lower Strings"};
const char* const kDirectionPadTexts[] = {"Off", "Harmonics", "Pinch Harmonics", "Sequence Select"};
const char* const kWhammyTexts[] = {"Off", "Pitch Up 1", "Pitch Up 2", "Pitch Down 1", "Pitch Down 2",
    "Modulation", "Harmonics", "Pinch Harmonics", "Slow Strum", "Accent", "Velo Minus"};
const char* const kModulationHoldTexts[] = {"None", "Modulation Hold"};

enum class Group { kNone, kStarPower, kOnHold, kDirectionPad, kWhammy, kSlowStrum, kModulationHold };

// The strum-mode columns 3 to 6 of each row, and the panel options that share their lists.
Group GroupOf(int pid)
{
    switch (pid) {
    case 8: case 15: case 24: case 31: case 38: return Group::kStarPower;
    case 9: case 16: case 25: case 32: case 39: case 51: return Group::kOnHold;
    case 10: case 17: case 26: case 33: case 40: case 55: return Group::kDirectionPad;
    case 11: case 18: case 27: case 34: case 41: case 54: return Group::kWhammy;
    case 50: return Group::kSlowStrum;
    case 56: return Group::kModulationHold;
    default: return Group::kNone;
    }
}

template <size_t N>
ParamValues List(const int (&values)[N])
{
    // The result points into the constant array itself, which lives as long as the program, so
    // callers have nothing to free.
    return {static_cast<int>(N), values};
}

template <size_t N>
const char* Text(const char* const (&texts)[N], int value)
{
    return value >= 0 && value < static_cast<int>(N) ? texts[value] : nullptr;
}

} // namespace

ParamValues enum_param_list(int pid)
{
    switch (GroupOf(pid)) {
    case Group::kStarPower: return List(kStarPower);
    case Group::kOnHold: return List(kOnHold);
    case Group::kDirectionPad: return List(kDirectionPad);
    case Group::kWhammy: return List(kWhammy);
    case Group::kSlowStrum: return List(kSlowStrumOnly);
    case Group::kModulationHold: return List(kModulationHold);
    case Group::kNone: break;
    }
    return {};
}

const char* enum_param_text(int pid, int value)
{
    if (pid < 8 || pid > 56)
        return nullptr;
    switch (GroupOf(pid)) {
    case Group::kStarPower:
    // The slow-strum option offers just value 1, which is "Slow Strum" in this table, so it needs
    // no table of its own.
    case Group::kSlowStrum: return Text(kStarPowerTexts, value);
    case Group::kOnHold: return Text(kOnHoldTexts, value);
    case Group::kDirectionPad: return Text(kDirectionPadTexts, value);
    case Group::kWhammy: return Text(kWhammyTexts, value);
    case Group::kModulationHold: return Text(kModulationHoldTexts, value);
    case Group::kNone: break;
    }
    return nullptr;
}

// --- Controller ---------------------------------------------------------------------

Controller::~Controller() { ZV_ASSERT(0 == master); }

void Controller::Init(MasterController* aMaster)
{
    // A second Init without a DeInit in between stops here, since registrations with the first
    // master would be left behind.
    ZV_ASSERT(0 == master);
    ZV_ASSERT(0 != aMaster);
    master = aMaster;
}

// Reads the current value from the master and passes it to the subclass's two-argument Update, so
// a subclass has to implement only that one.
void Controller::Update(int pid) { Update(pid, masterGetPar(pid)); }

void Controller::DeInit()
{
    ZV_ASSERT(0 != master);
    // Once the pointer is cleared, the master helpers assert, so a subclass has to unregister
    // before it calls this base version.
    master = nullptr;
}

void Controller::masterSetPar(int pid, long value)
{
    ZV_ASSERT(0 != master);
    master->SetPar(pid, value);
}

long Controller::masterGetPar(int pid)
{
    ZV_ASSERT(0 != master);
    return master->GetPar(pid);
}

void Controller::masterRegisterController(int pid)
{
    ZV_ASSERT(0 != master);
    master->RegisterController(this, pid);
}

void Controller::masterUnregisterController(int pid)
{
    ZV_ASSERT(0 != master);
    master->UnregisterController(this, pid);
}

Ref<IZuruvoveParInfo> Controller::masterParameterInfo(int pid) const
{
    ZV_ASSERT(0 != master);
    return master->CopyParameterInfo(pid);
}

// --- MasterController -----------------------------------------------------------------

MasterController::~MasterController() = default;

void MasterController::RegisterController(Controller* c, int pid)
{
    ZV_ASSERT(gp_UNUSED != pid);
    // UpdateAll covers the whole map, so an entry inserted at a higher id would be called by the
    // walk in progress. A plain UpdatePar does not defer. Emplacing puts an entry after the
    // existing ones of its id, which gives registration order.
    if (mUpdatingAll > 0)
        mPendingAdditions.emplace_back(pid, c);
    else
        mControllers.emplace(pid, Entry {c, false});
}

void MasterController::UnregisterController(Controller* c, int pid)
{
    ZV_ASSERT(gp_UNUSED != pid);
    const auto [first, last] = mControllers.equal_range(pid);
    for (auto it = first; it != last; ++it) {
        // Entries already marked are passed over, so a controller registered twice for one id and
        // unregistered twice during a walk loses both entries, not the same one twice.
        if (it->second.controller != c || it->second.removed)
            continue;
        if (mWalkDepth > 0) {
            // The running walk may be standing on this very entry, and erasing it would invalidate
            // the walk's iterator.
            it->second.removed = true;
            mRemovalsPending = true;
        } else {
            mControllers.erase(it);
        }
        return;
    }
    // Registered and unregistered within one UpdateAll: the addition never happens.
    for (auto it = mPendingAdditions.begin(); it != mPendingAdditions.end(); ++it) {
        if (it->first == pid && it->second == c) {
            mPendingAdditions.erase(it);
            return;
        }
    }
}

void MasterController::UpdatePar(int pid, long value)
{
    BeginWalk();
    // Nothing is erased during a walk and an insertion moves no entry, so the iterator
    // stays valid whatever the controllers do.
    for (auto it = mControllers.lower_bound(pid); it != mControllers.end() && it->first == pid; ++it) {
        // The flag is tested before the pointer is used, because the controller of a removed entry
        // may already be deleted.
        if (!it->second.removed)
            it->second.controller->Update(pid, value);
    }
    EndWalk();
}

void MasterController::UpdateAll()
{
    ++mUpdatingAll;
    BeginWalk();
    for (auto it = mControllers.begin(); it != mControllers.end(); ++it) {
        if (!it->second.removed)
            it->second.controller->Update(it->first);
    }
    // Only the outermost UpdateAll inserts the waiting additions, and it does not call them
    // itself. An UpdatePar still running around it can reach those added to its own id.
    if (--mUpdatingAll == 0) {
        std::vector<std::pair<int, Controller*>> additions;
        additions.swap(mPendingAdditions);
        for (const auto& [pid, c] : additions)
            mControllers.emplace(pid, Entry {c, false});
    }
    EndWalk();
}

void MasterController::EndWalk()
{
    // An inner walk must not erase, as an outer one may be holding an iterator to a marked entry.
    // With UpdatePar nested in UpdateAll, the depth goes from 2 to 1 here and the cleanup waits
    // for the outer call.
    if (--mWalkDepth > 0 || !mRemovalsPending)
        return;
    mRemovalsPending = false;
    std::erase_if(mControllers, [](const auto& entry) { return entry.second.removed; });
}

int MasterController::Registrations(const Controller* c, int pid) const
{
    // Additions still waiting for UpdateAll to end are not in the map, so they are not counted
    // yet.
    int n = 0;
    const auto [first, last] = mControllers.equal_range(pid);
    for (auto it = first; it != last; ++it)
        n += it->second.controller == c && !it->second.removed;
    return n;
}

int MasterController::Registrations() const
{
    int n = 0;
    for (const auto& entry : mControllers)
        n += !entry.second.removed;
    return n;
}

// --- LedUpdater -----------------------------------------------------------------------

void LedUpdater::UpdateLed(Pane* pane, bool on)
{
    // Repeating "on" must not get past this point: it would save the lit colour as the pane's own,
    // and the original would be lost.
    if (on == mLit)
        return;
    mLit = on;
    if (on) {
        // A pane without a background of its own is remembered as such, so switching off clears
        // the colour instead of setting one. The saved state belongs to one pane, so the same pane
        // has to be passed until the light is off.
        mHadColor = pane->HasBackgroundColor();
        if (mHadColor)
            mSavedColor = pane->BackgroundColor();
        pane->SetBackgroundColor(colorTable.get_color(7));
    } else if (mHadColor) {
        pane->SetBackgroundColor(mSavedColor);
    } else {
        pane->ClearBackgroundColor();
    }
}

} // namespace Zorvanta::Zuruvove
