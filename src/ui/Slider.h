#pragma once
// Sliders: range controls drawn as a thumb on a track, horizontal or vertical, optionally
// bound to one parameter of a ControlSite.
//
// The slide protocol: a plain left press starts a slide (the site's SetParameterBegin,
// the listener's BeginNotify, the focus), every drag sets the value from the distance
// moved (SetParameter and Notify), the release ends it (SetParameterEnd, EndNotify). A
// left click with command or control held resets the parameter to its default, bracketed
// for the site and the listener. The arrow keys step by one with SetParameter and Notify
// alone. Drags while no slide runs are ignored, and a slider whose track has no length
// keeps the value it had at the press.
//
// Thread roles: UI thread only.

#include "base/String.h"
#include "ui/Bitmap.h"
#include "ui/ControlSite.h"
#include "ui/Pane.h"
#include "ui/RangeControl.h"
#include "ui/ViewDelegates.h"

#include <climits>
#include <cstdint>

namespace Zorvanta {

class LightButton;

class Slider : public Pane, public RangeControl {
public:
    // The start coordinate while no slide is in progress.
    static constexpr int kNoSlide = INT_MIN;
    // The thumb length counted when there is no thumb image.
    static constexpr int kMissingThumb = 5;

    Slider();

    // RangeControl. SetValue clamps, repaints on a change and tells nobody.
    int GetValue() const override { return mValue; }
    void SetValue(int value) override;
    // Rescales the value to the new range first: (hi − lo) × value ÷ (old range), or the
    // middle when the old range was empty.
    void SetRange(int lo, int hi) override;
    void SetDefaultValue(int value) override { mDefault = value; }
    void AddListener(RangeControlListener* listener) override { mListeners.Add(listener); }
    void RemoveListener(RangeControlListener* listener) override { mListeners.Remove(listener); }

    // Reads the site's parameter when it differs from the value.
    virtual void UpdateState();
    // The coordinate the slider moves along, in its own coordinates.
    virtual int getCoord(const Point& p) const = 0;
    // The value for coordinate c of the slide in progress.
    virtual int getNewValue(int c) const = 0;
    // Range, default and value from the site.
    virtual void InitialUpdate();

    void Create(Pane* parent, const Rect& bounds) override;
    void HandleMouse(MouseEvent& e) override;

    // Binds the slider to parameter of site (which may be null) and reads it.
    void Init(ControlSite* site, int parameter, const char* text1 = nullptr, const char* text2 = nullptr);

    void startSliding(int coordinate);
    void slide(int coordinate) { slideValue(getNewValue(coordinate)); }
    void slideBy(int delta) { slideValue(mValue + delta); }
    void slideValue(int value);
    void endSliding();
    bool IsSliding() const { return mStartCoordinate != kNoSlide; }

    int Minimum() const { return mMinimum; }
    int Maximum() const { return mMaximum; }
    int DefaultValue() const { return mDefault; }
    ControlSite* Site() const { return mSite; }
    int Parameter() const { return mParameter; }
    Bitmap* Thumb() const { return mThumb; }
    Bitmap* Track() const { return mTrack; }

protected:
    // The value for a move of distance pixels along a track of length track.
    int valueForDistance(int distance, int track) const;
    // Handles the arrow keys down and up (repeats included); false for other keys.
    bool stepForKey(const KeyEvent& e, int downKey, int upKey);

    int mValue = 0;
    int mMinimum = 0;
    int mMaximum = 0;
    int mDefault = 0;
    int mStartValue = 0;
    int mStartCoordinate = kNoSlide;
    String mText1;
    String mText2;
    int64_t mInfoExtra = 0;
    Ref<Bitmap> mThumb;
    Ref<Bitmap> mTrack;
    ControlSite* mSite = nullptr;
    int mParameter = 0;
    RangeControlListeners mListeners;

private:
    void resetToDefault();
};

// Along x; keys 123 (left, −1) and 124 (right, +1).
class HSlider0 : public Slider {
public:
    int getCoord(const Point& p) const override { return p.x; }
    int getNewValue(int x) const override;
    void HandleKey(KeyEvent& e) override;
};

// Along y, larger values higher up; keys 125 (down, −1) and 126 (up, +1).
class VSlider0 : public Slider {
public:
    int getCoord(const Point& p) const override { return p.y; }
    int getNewValue(int y) const override;
    void HandleKey(KeyEvent& e) override;
};

// Images: the thumb may hold `frames` frames side by side; the second shows while a slide
// is in progress.
class HSlider : public HSlider0 {
public:
    HSlider();
    HSlider(const char* thumb, int frames);
    HSlider(const char* track, const char* thumb, int frames);
    void DrawSelf(GraphicsContext& gc) override;
    int Frames() const { return mFrames; }

private:
    void chooseThumb(const char* thumb, int frames);

    int mFrames = 1;
};

// Drawn with lines: the track, end ticks, a tick at the default and a rectangle thumb.
class HSlider3 : public HSlider0 {
public:
    void DrawSelf(GraphicsContext& gc) override;
};

class VSlider : public VSlider0 {
public:
    VSlider();
    VSlider(const char* thumb, int frames);
    void DrawSelf(GraphicsContext& gc) override;
    int Frames() const { return mFrames; }

private:
    void chooseThumb(const char* thumb, int frames);

    int mFrames = 1;
};

// HSlider3 turned by a quarter, in black.
class VSlider2 : public VSlider0 {
public:
    void DrawSelf(GraphicsContext& gc) override;
};

// A vertical slider with a mute lamp: the lamp shows the site's on/off state of the same
// parameter, and clicking it asks the site to switch it.
class MutableSlider : public VSlider, public Inner_delegate<Delegate1<Pane*>> {
public:
    explicit MutableSlider(LightButton* lamp);

    void Create(Pane* parent, const Rect& bounds) override;
    void Destroy() override;
    void UpdateState() override;
    // The lamp was clicked.
    void operator()(Pane* lamp) override;

private:
    LightButton* mLamp;
};

} // namespace Zorvanta
