/*
 * Ties a set of combos and a curve picture to the engine's numbered parameters. A pick goes
 * through operator() or OnCurveChosen to setModelParameter and stops there; the engine's notice
 * then comes back through OnParameterChanged, which updates the stored mode, the lists and the lit
 * curve. The row's mode links both ways: SetRowMode stores it and refills the steps combo, and
 * StepsOf derives from it how a steps item and a range parameter convert into each other. Create
 * connects to the engine once the child panes exist, and Destroy, not the destructor, disconnects.
 */
#include "editor/ElectricControllerPanel.h"

#include "base/Assert.h"
#include "editor/ModePanel.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/Tooltips.h"
#include "ui/TooltipViewer.h"

#include <algorithm>

namespace Zorvanta {

namespace {

EQelPars Par(int n) { return static_cast<EQelPars>(n); }

// The parameters shown, in the order they are read when all change.
constexpr int kShown[] = {5, 6, 7, 82, 83, 84, 8, 9, 10, 11, 12, 95, 13, 85};

// Per row: the mode parameter, the slide range and the pitch range (0: none).
struct RowPars {
    int mode, slide, pitch;
    const char* name;
};
// Indexed by Row, so the order must follow that enum. Aftertouch has no slide parameter; its 0 is
// never read, as StepsOf never answers kSlide for that row.
constexpr RowPars kRowPars[ElectricControllerPanel::kRows] = {
    {5, 6, 7, "P.B."},
    {82, 83, 84, "P.B.(Down)"},
    {8, 9, 10, "M.W."},
    {11, 0, 12, "A.T."},
};
constexpr int kFeedbackPar = 95;
constexpr int kCurvePar = 13;
constexpr int kPedalPar = 85;

// Bend-item numbers (the order of the pitch-bend combo) and aftertouch values.
constexpr int kModeSlide = 1;
constexpr int kModePitch = 2;
// These are item numbers, not parameter values: counting from 0, "Velo Add" is item 3 with value 4
// and "Mono Bend" item 4 with value 3. Reordering the bend list means changing them.
constexpr int kBendMonoBend = 4;
constexpr int kBendSustainer = 5;
constexpr int kWheelMonoBend = 4;
// Aftertouch compares values instead: "Pitch" is item 1 with value 2, "Feedbacker" item 4 with
// value 5.
constexpr int kAftertouchPitch = 2;
constexpr int kAftertouchFeedbacker = 5;
// The bend-down ranges that stand for "as for up".
constexpr int kSlideAsUp = 0;
// One below -10, the value of the first pitch item, so no pick from the list can write it.
constexpr int kPitchAsUp = -11;
// Pitch-range item = value + 10.
constexpr int kPitchOffset = 10;

struct Item {
    const char* text;
    int value;
};

// The item number is itself the value written to parameter 85, so the order is fixed, and the five
// entries a non-electric engine gets must stay in front.
constexpr const char* kPedalItems[] = {"Sustain", "Chucka Full", "Chucka Mute", "Chucka Mute Sust",
    "Open Strings Lock", "Wah: MIDI Ctrl", "Wah: Auto Positive", "Wah: Auto Negative", "Wah: Modulation"};
constexpr int kAcousticPedalItems = 5;

int IndexOf(const std::vector<int>& values, int value)
{
    const auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

} // namespace

// --- CurveSwitcher -----------------------------------------------------------------------

std::atomic<int> ElectricControllerPanel::CurveSwitcher::sInstances {0};
Ref<Bitmap> ElectricControllerPanel::CurveSwitcher::sNormal;
Ref<Bitmap> ElectricControllerPanel::CurveSwitcher::sPressed;

ElectricControllerPanel::CurveSwitcher::CurveSwitcher()
{
    if (sInstances.fetch_add(1) == 0) {
        sNormal = Bitmap::Create("curves");
        sPressed = Bitmap::Create("curvesPressed");
    }
}

ElectricControllerPanel::CurveSwitcher::~CurveSwitcher()
{
    if (sInstances.fetch_sub(1) == 1) {
        sNormal = nullptr;
        sPressed = nullptr;
    }
}

void ElectricControllerPanel::CurveSwitcher::setCurve(int curve)
{
    // Out-of-range values all become -1, which DrawSelf takes as no lit cell; this keeps kCells
    // from being indexed out of bounds.
    mCurve = curve >= 0 && curve < kCurves ? curve : -1;
    Invalidate();
}

// The cells are 26 wide and 30 apart, so a press in a gap, at x = 30 for example, hits nothing.
int ElectricControllerPanel::CurveSwitcher::CellAt(Point p)
{
    for (int i = 0; i < kCurves; ++i) {
        if (kCells[i].Contains(p))
            return i;
    }
    return -1;
}

void ElectricControllerPanel::CurveSwitcher::DrawSelf(GraphicsContext& gc)
{
    if (sNormal)
        gc.DrawBitmap(Point(0, 0), sNormal.get());
    if (mCurve < 0 || !sPressed)
        return;
    const Rect& c = kCells[mCurve];
    // One pixel more on each side: cell 1 at (32, 1, 26, 26) gives (31, 0, 28, 28). The same
    // rectangle supplies the place to draw at and the part of the pressed picture, so both images
    // must share one layout.
    const Rect lit(c.x - 1, c.y - 1, c.width + 2, c.height + 2);
    gc.DrawBitmap(lit.Origin(), sPressed.get(), lit);
}

void ElectricControllerPanel::CurveSwitcher::HandleMouse(MouseEvent& e)
{
    if (e.type == kMouseDown) {
        const int cell = CellAt(e.position);
        if (cell >= 0)
            mCurveChosen(cell);
    }
    Pane::HandleMouse(e);
}

// --- The panel ---------------------------------------------------------------------------

ElectricControllerPanel::ElectricControllerPanel(IQel* engine, int variant)
    : mEngine(engine), mSwitcher(new CurveSwitcher), mVariant(variant)
{
    ZV_ASSERT(mEngine != nullptr);
    ZV_ASSERT(mSwitcher.get() != nullptr);
    mParChanged.mObject = this;
    mParChanged.mMethod = &ElectricControllerPanel::OnParameterChanged;
    mAllParsChanged.mObject = this;
    mAllParsChanged.mMethod = &ElectricControllerPanel::OnAllParametersChanged;

    const bool rich = variant == 0;
    const bool electric = mEngine->IsElectric();
    std::vector<Item> bend = {{"Off", 0}, {"Slide", 1}, {"Pitch", 2}, {"Velo Add", 4}};
    if (rich)
        bend.push_back({"Mono Bend", 3});
    if (rich && electric)
        bend.push_back({"Sustainer", 5});
    std::vector<Item> rows[kRows];
    rows[kBend] = bend;
    if (rich) {
        // This extra item goes in front and shifts each bend item by one; ShowModeValue takes that
        // one off again and SetRowMode puts it back.
        rows[kBendDown] = {{"same as up", -1}};
        rows[kBendDown].insert(rows[kBendDown].end(), bend.begin(), bend.end());
    }
    rows[kWheel] = {{"Off", 0}, {"Slide", 1}, {"Pitch", 2}, {"Modulation", 3}};
    if (rich)
        rows[kWheel].push_back({"Mono Bend", 4});
    rows[kAftertouch] = {{"Off", 0}, {"Pitch", 2}, {"Modulation", 3}};
    if (rich && electric) {
        rows[kAftertouch].push_back({"Sustainer", 4});
        rows[kAftertouch].push_back({"Feedbacker", 5});
    }

    // The bend-down combos are made in each variant, even where Create leaves the row out, since
    // notices for its parameters and the destructor use them without checking the variant.
    for (int row = 0; row < kRows; ++row) {
        mModeCombo[row].reset(ModePanel::CreateComboBox());
        mStepsCombo[row].reset(ModePanel::CreateComboBox());
        for (const Item& item : rows[row]) {
            // Both lists are filled in step: the value at index i belongs to the item at index i,
            // which a pick and IndexOf rely on.
            mModeCombo[row]->AddString(item.text);
            mModeValues[row].push_back(item.value);
        }
        mModeCombo[row]->mSelectionChanged.Add(this);
        mStepsCombo[row]->mSelectionChanged.Add(this);
    }
    mFeedbackCombo.reset(ModePanel::CreateComboBox());
    addIntervals(mFeedbackCombo.get());
    mFeedbackCombo->mSelectionChanged.Add(this);
    mPedalCombo.reset(ModePanel::CreateComboBox());
    if (variant == 2) {
        const int count = electric ? static_cast<int>(std::size(kPedalItems)) : kAcousticPedalItems;
        for (int i = 0; i < count; ++i)
            mPedalCombo->AddString(GetLocalizedString(kPedalItems[i]));
    }
    mPedalCombo->mSelectionChanged.Add(this);

    // Held in a member because the destructor has to remove the same delegate object.
    mCurveHandler = MemberDelegate(this, &ElectricControllerPanel::OnCurveChosen);
    mSwitcher->mCurveChosen.Add(mCurveHandler.get());
}

ElectricControllerPanel::~ElectricControllerPanel()
{
    mSwitcher->mCurveChosen.Remove(mCurveHandler.get());
    for (int row = 0; row < kRows; ++row) {
        mModeCombo[row]->mSelectionChanged.Remove(this);
        mStepsCombo[row]->mSelectionChanged.Remove(this);
    }
    mFeedbackCombo->mSelectionChanged.Remove(this);
    mPedalCombo->mSelectionChanged.Remove(this);
}

ALabel* ElectricControllerPanel::AddLabel(const char* text, const Rect& r)
{
    ALabel* label = ModePanel::CreateLabel(text, 2, 4);
    label->SetTextColor(colorTable.get_color(ModePanel::Palette::kText));
    label->Create(this, r);
    mLabels.emplace_back(label);
    return label;
}

// With r.width 200 the mode combos span x 44 to 153 and the steps combos 157 to 197. Rows are 28
// apart from y 38; a skipped bend-down row takes no height, so the pedal row of variant 2 starts
// at 122.
void ElectricControllerPanel::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    const int w = r.width;
    AddLabel("Velo Curve:", Rect(0, 10, w - 126, 23));
    mSwitcher->Create(this, Rect(w - 120, 7, 120, 28));

    int y = 38;
    for (int row = 0; row < kRows; ++row) {
        if (row == kBendDown && mVariant != 0)
            continue;
        // In variant 0 one label serves both bend rows: 14 is half the row distance, which puts it
        // midway between them.
        if (row == kBend && mVariant == 0)
            AddLabel(kRowPars[row].name, Rect(0, y + 14, 40, 23));
        else if (row != kBendDown)
            AddLabel(kRowPars[row].name, Rect(0, y, 40, 23));
        mModeCombo[row]->Create(this, Rect(44, y, w - 91, 23));
        mStepsCombo[row]->Create(this, Rect(w - 43, y, 40, 23));
        if (row == kAftertouch) {
            // Shares the place of the aftertouch steps combo, so at most one of the two may show;
            // SetRowMode swaps them.
            mFeedbackCombo->Create(this, Rect(w - 43, y, 40, 23));
            mFeedbackCombo->SetVisible(false);
        }
        y += 28;
    }
    if (mVariant == 2) {
        AddLabel("Pedal", Rect(0, y, 40, 23));
        mPedalCombo->Create(this, Rect(44, y, w - 47, 23));
    }
    connectToModel();
    // The steps combos are still empty here; this first read fills them and selects the current
    // modes.
    OnAllParametersChanged();
}

void ElectricControllerPanel::Destroy()
{
    // Comes first so that no notice reaches the panel while its panes are being torn down.
    disconnectFromModel();
    Pane::Destroy();
}

void ElectricControllerPanel::connectToModel()
{
    if (mConnected)
        return;
    mEngine->AddParChangedDelegate(&mParChanged);
    mEngine->AddAllParsChangedDelegate(&mAllParsChanged);
    mConnected = true;
}

void ElectricControllerPanel::disconnectFromModel()
{
    if (!mConnected)
        return;
    mEngine->RemoveAllParsChangedDelegate(&mAllParsChanged);
    mEngine->RemoveParChangedDelegate(&mParChanged);
    mConnected = false;
}

void ElectricControllerPanel::SetViewer(TooltipHandler& handler)
{
    for (int row = 0; row < kRows; ++row) {
        if (row == kBendDown && mVariant != 0)
            continue; // not shown
        const String name = kRowPars[row].name;
        handler.AddTooltipNotifier(new ComboTooltip(*mModeCombo[row], name.c_str()));
        handler.AddTooltipNotifier(new ComboTooltip(*mStepsCombo[row], (name + " steps").c_str()));
    }
    handler.AddTooltipNotifier(new ComboTooltip(*mFeedbackCombo, "A.T. semitones"));
    if (mVariant == 2)
        handler.AddTooltipNotifier(new ComboTooltip(*mPedalCombo, "Pedal"));
}

void ElectricControllerPanel::setModelParameter(EQelPars par, int value)
{
    if (!mEngine)
        return;
    mEngine->SetParCapture(par, true);
    mEngine->SetPar(par, value);
    mEngine->SetParCapture(par, false);
}

void ElectricControllerPanel::Draw(GraphicsContext& gc)
{
    Pane::Draw(gc);
    Combo* up = mModeCombo[kBend].get();
    Combo* down = mModeCombo[kBendDown].get();
    if (!PaneIsVisible(up) || !PaneIsVisible(down))
        return;
    // The combos' frames are relative to the panel, so the origin moves there for the lines and is
    // put back at the end.
    const Point previous = gc.ChangeOrigin(PositionInWorld());
    Ref<Pen> pen = Pen::Create(colorTable.get_color(ModePanel::Palette::kFace));
    const auto join = [&](const Rect& f, int startY) {
        // For the upper combo at (44, 38), 23 high, the line runs from (27, 55) up to (27, 49) and
        // right to (43, 49); for the lower one, at y 66, it starts at y 71 and goes down to 77.
        const Point line[3] = {{f.x - 17, startY}, {f.x - 17, f.y + f.height / 2}, {f.x - 1, f.y + f.height / 2}};
        gc.DrawPolyline(line, 3, pen.get());
    };
    join(up->Frame(), up->Frame().y + 3 * up->Frame().height / 4);
    join(down->Frame(), down->Frame().y + down->Frame().height / 4);
    gc.SetOrigin(previous.x, previous.y);
}

// --- Picks -------------------------------------------------------------------------------

void ElectricControllerPanel::operator()(Combo* combo)
{
    const int k = combo->GetSelection();
    if (k < 0)
        return;
    if (combo == mFeedbackCombo.get()) {
        // The item number is the value written. In other modes this combo is hidden, and a
        // selection in it is dropped.
        if (mMode[kAftertouch] == kAftertouchFeedbacker)
            setModelParameter(Par(kFeedbackPar), k);
        return;
    }
    if (combo == mPedalCombo.get()) {
        setModelParameter(Par(kPedalPar), k);
        return;
    }
    for (int r = 0; r < kRows; ++r) {
        const Row row = static_cast<Row>(r);
        // The value comes from the parallel list: bend item 3, "Velo Add", writes 4, and the first
        // bend-down item writes -1.
        if (combo == mModeCombo[row].get()) {
            if (k < static_cast<int>(mModeValues[row].size()))
                setModelParameter(Par(kRowPars[row].mode), mModeValues[row][static_cast<size_t>(k)]);
            return;
        }
        if (combo == mStepsCombo[row].get()) {
            // One steps combo serves different parameters, depending on the row's mode. Item 3
            // writes 4 as a slide range, -7 as a pitch range and 3 as an aftertouch pitch;
            // ShowSteps does the reverse.
            switch (StepsOf(row)) {
            case Steps::kSlide: setModelParameter(Par(kRowPars[row].slide), k + 1); break;
            case Steps::kPitch: setModelParameter(Par(kRowPars[row].pitch), k - kPitchOffset); break;
            case Steps::kAftertouchPitch: setModelParameter(Par(kRowPars[row].pitch), k); break;
            case Steps::kNone: break;
            }
            return;
        }
    }
}

void ElectricControllerPanel::OnCurveChosen(int curve) { setModelParameter(Par(kCurvePar), curve); }

// --- Following the engine ----------------------------------------------------------------

ElectricControllerPanel::Steps ElectricControllerPanel::StepsOf(Row row) const
{
    // "Velo Add", "Modulation", "same as up" (-1) and kNoMode match none of the tests below and so
    // have no steps.
    const int m = mMode[row];
    switch (row) {
    case kBend:
    case kBendDown:
        if (m == kModeSlide)
            return Steps::kSlide;
        if (m == kModePitch || m == kBendMonoBend || m == kBendSustainer)
            return Steps::kPitch;
        return Steps::kNone;
    case kWheel:
        if (m == kModeSlide)
            return Steps::kSlide;
        if (m == kModePitch || m == kWheelMonoBend)
            return Steps::kPitch;
        return Steps::kNone;
    case kAftertouch: return m == kAftertouchPitch ? Steps::kAftertouchPitch : Steps::kNone;
    case kRows: break;
    }
    return Steps::kNone;
}

// Traced for bend down: parameter 82 at 3 finds "Mono Bend" as item 5 and gives mode 4, the same
// number as in the bend row; SetRowMode then selects item 5. Value -1 is item 0 and becomes mode
// -1.
void ElectricControllerPanel::ShowModeValue(Row row, int value)
{
    const int item = IndexOf(mModeValues[row], value);
    int mode = kNoMode;
    switch (row) {
    case kBend:
    case kWheel: mode = item >= 0 ? item : kNoMode; break;
    case kBendDown: mode = item >= 0 ? item - 1 : kNoMode; break;
    case kAftertouch: mode = value; break; // the value itself: 0 and 1 both show "Off"
    case kRows: break;
    }
    SetRowMode(row, mode);
}

void ElectricControllerPanel::SetRowMode(Row row, int mode)
{
    // Must be stored before the steps are refilled, as StepsOf reads it.
    mMode[row] = mode;
    int item = -1;
    if (row == kAftertouch)
        item = IndexOf(mModeValues[row], mode <= 1 ? 0 : mode);
    else if (mode != kNoMode)
        item = row == kBendDown ? mode + 1 : mode;
    mModeCombo[row]->SetSelection(item);

    Combo& steps = *mStepsCombo[row];
    steps.ResetContent();
    switch (StepsOf(row)) {
    case Steps::kSlide: addPositions(&steps); break;
    case Steps::kPitch: addStepsFrom12to8th(&steps); break;
    case Steps::kAftertouchPitch: steps.AddStrings("2", "1", "1/2", "1/4", "1/8", nullptr); break;
    case Steps::kNone: break;
    }
    if (row == kAftertouch) {
        const bool feedbacker = mode == kAftertouchFeedbacker;
        steps.SetVisible(!feedbacker);
        mFeedbackCombo->SetVisible(feedbacker);
        if (feedbacker)
            mFeedbackCombo->SetSelection(mEngine->GetPar(Par(kFeedbackPar)));
    }
    ShowSteps(row);
}

void ElectricControllerPanel::ShowSteps(Row row)
{
    Combo& steps = *mStepsCombo[row];
    switch (StepsOf(row)) {
    case Steps::kSlide: {
        int range = mEngine->GetPar(Par(kRowPars[row].slide));
        // 0 stands for the pitch-bend slide range: shown, never copied into 83.
        if (row == kBendDown && range == kSlideAsUp)
            range = mEngine->GetPar(Par(kRowPars[kBend].slide));
        steps.SetSelection(range - 1);
        break;
    }
    case Steps::kPitch: {
        const int range = mEngine->GetPar(Par(kRowPars[row].pitch));
        // Range -3 selects item 7. The value -11 selects nothing: unlike the slide range, the
        // upper row's pitch range is not shown in its place.
        steps.SetSelection(row == kBendDown && range == kPitchAsUp ? -1 : range + kPitchOffset);
        break;
    }
    case Steps::kAftertouchPitch: steps.SetSelection(mEngine->GetPar(Par(kRowPars[row].pitch))); break;
    case Steps::kNone: steps.SetSelection(-1); break;
    }
}

void ElectricControllerPanel::OnParameterChanged(EQelPars p)
{
    const int value = mEngine->GetPar(p);
    switch (static_cast<int>(p)) {
    case 5: ShowModeValue(kBend, value); break;
    case 82: ShowModeValue(kBendDown, value); break;
    case 8: ShowModeValue(kWheel, value); break;
    case 11: ShowModeValue(kAftertouch, value); break;
    case 6:
        ShowSteps(kBend);
        ShowSteps(kBendDown); // its slide range may stand for this one
        break;
    // Bend down needs no refresh here, since it never displays parameter 7.
    case 7: ShowSteps(kBend); break;
    case 83:
    case 84: ShowSteps(kBendDown); break;
    case 9:
    case 10: ShowSteps(kWheel); break;
    case 12: ShowSteps(kAftertouch); break;
    case kCurvePar: mSwitcher->setCurve(value); break;
    case kPedalPar: mPedalCombo->SetSelection(value); break;
    case kFeedbackPar: mFeedbackCombo->SetSelection(value); break;
    default: break;
    }
}

void ElectricControllerPanel::OnAllParametersChanged()
{
    for (int p : kShown)
        OnParameterChanged(Par(p));
}

} // namespace Zorvanta
