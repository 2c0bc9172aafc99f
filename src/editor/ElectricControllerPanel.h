#pragma once
// ElectricControllerPanel: the small panel of a play-mode page that decides what the
// player's MIDI controllers do. One row each for pitch bend, pitch bend down (variant 0
// only), the modulation wheel and aftertouch: a mode combo and a steps combo, refilled
// whenever the row's mode changes; the aftertouch feedback interval in place of the
// aftertouch steps while the mode is "Feedbacker"; the sustain-pedal action (variant 2);
// and the velocity curve picked from four pictures.
//
// Variants: 0 for the Solo pages (four rows, "P.B." between the two bend rows, the richer
// mode lists), 1 for the Harmony page (three rows), 2 for the other MIDI-mode pages
// (three rows and the pedal).
//
// Every setting is an editor parameter, written captured through the page's proxy. The
// panel never changes its own controls on a pick: they follow the engine's notices, and a
// notice never writes back (the bend-down slide range 0, "as for up", shows parameter 6's
// item instead of copying it into 83).
//
// Thread roles: [ui] everything; the engine's notices reach the panel through the page's
// proxy on the UI thread.
#include "base/Ptr.h"
#include "plugin/IQel.h"
#include "ui/Bitmap.h"
#include "ui/Combo.h"
#include "ui/Label.h"
#include "ui/Pane.h"
#include "ui/ViewDelegates.h"

#include <atomic>
#include <vector>

namespace Zorvanta {

class TooltipHandler;

class ElectricControllerPanel : public Pane, public Inner_delegate<Delegate1<Combo*>> {
public:
    // The four pictures of the velocity curves (linear, convex, concave, S): "curves"
    // drawn whole, the selected cell lit from "curvesPressed". A press in a cell raises
    // mCurveChosen with its index; the switcher does not select it itself.
    class CurveSwitcher : public Pane {
    public:
        static constexpr int kCurves = 4;
        static constexpr Rect kCells[kCurves] = {{2, 1, 26, 26}, {32, 1, 26, 26}, {62, 1, 26, 26}, {92, 1, 26, 26}};

        // The first switcher loads the two images, the last one releases them.
        CurveSwitcher();
        ~CurveSwitcher() override;

        // 0 to 3 selects a curve, anything else none; repaints.
        void setCurve(int curve);
        int Curve() const { return mCurve; }
        // The cell containing p (the first one), or -1.
        static int CellAt(Point p);
        // How many switchers exist (the images live while there is one).
        static int InstanceCount() { return sInstances.load(); }

        void DrawSelf(GraphicsContext& gc) override;
        void HandleMouse(MouseEvent& e) override;

        Event1<int> mCurveChosen;

    private:
        int mCurve = -1;
        static std::atomic<int> sInstances;
        static Ref<Bitmap> sNormal;
        static Ref<Bitmap> sPressed;
    };

    enum Row : int { kBend = 0, kBendDown = 1, kWheel = 2, kAftertouch = 3, kRows = 4 };

    // engine must not be null (assertion); variant 0, 1 or 2.
    ElectricControllerPanel(IQel* engine, int variant);
    ~ElectricControllerPanel() override;

    // Lays the panel out, connects to the engine and reads the fourteen parameters.
    void Create(Pane* parent, const Rect& r) override;
    // Disconnects, then destroys the pane.
    void Destroy() override;
    // The pane, then the lines joining "P.B." to both bend combos while both show.
    void Draw(GraphicsContext& gc) override;

    void connectToModel();
    void disconnectFromModel();
    // "P.B.", "P.B.(Down)" (variant 0), "M.W.", "A.T.", each with a " steps" twin,
    // "A.T. semitones" and in variant 2 "Pedal"; the handler owns them.
    void SetViewer(TooltipHandler& handler);

    // Capture on, the value, capture off.
    void setModelParameter(EQelPars par, int value);

    // The engine reported p (or, for OnAllParametersChanged, every parameter shown).
    void OnParameterChanged(EQelPars p);
    void OnAllParametersChanged();

    // The mode number a row keeps: the bend-item order for both bend rows (-1 "same as
    // up" for the bend-down row), the item for the wheel, the value for aftertouch;
    // kNoMode while the engine's value has no item.
    static constexpr int kNoMode = -100;
    int Mode(Row row) const { return mMode[row]; }
    int Variant() const { return mVariant; }
    Combo& ModeCombo(Row row) { return *mModeCombo[row]; }
    Combo& StepsCombo(Row row) { return *mStepsCombo[row]; }
    Combo& FeedbackCombo() { return *mFeedbackCombo; }
    Combo& PedalCombo() { return *mPedalCombo; }
    CurveSwitcher& Switcher() { return *mSwitcher; }
    // The value each item of a row's mode combo stands for.
    const std::vector<int>& ModeValues(Row row) const { return mModeValues[row]; }

    // A combo's selection (Delegate1<Combo*>).
    void operator()(Combo* combo) override;
    // The switcher's event.
    void OnCurveChosen(int curve);

private:
    enum class Steps { kNone, kSlide, kPitch, kAftertouchPitch };
    // Which steps list a row shows in its current mode.
    Steps StepsOf(Row row) const;
    // Shows the mode of the engine's value in the row's mode combo and refills its steps.
    void ShowModeValue(Row row, int value);
    void SetRowMode(Row row, int mode);
    // Selects the steps item of the row's range parameter, for its current steps list.
    void ShowSteps(Row row);
    ALabel* AddLabel(const char* text, const Rect& r);

    IQel* mEngine;
    ptr_<Combo> mModeCombo[kRows];
    ptr_<Combo> mStepsCombo[kRows];
    int mMode[kRows] = {kNoMode, kNoMode, kNoMode, kNoMode};
    ptr_<Combo> mFeedbackCombo;
    ptr_<CurveSwitcher> mSwitcher;
    int mVariant;
    ptr_<Combo> mPedalCombo;
    std::vector<ptr_<ALabel>> mLabels;
    BaseMemberDelegate1<ElectricControllerPanel, EQelPars> mParChanged;
    BaseMemberDelegate0<ElectricControllerPanel> mAllParsChanged;
    Ref<Delegate1<int>> mCurveHandler;
    std::vector<int> mModeValues[kRows];
    bool mConnected = false;
};

} // namespace Zorvanta
