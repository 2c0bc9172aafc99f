#pragma once
// The button family: a push button that draws a caption and reports clicks, a toggle
// button with a selected state, image buttons (tabs, page and setup buttons) stretched
// from one face image, an on/off switch with a lamp, a four-frame bitmap toggle, and
// lamp-style lights.
//
// A click is a left press followed by a left release with the pointer still over the
// button. Every press is bracketed for the notify listener (BeginNotify at the press,
// EndNotify at the release, whether or not it clicked), so a parameter binder can make
// the change a click causes one edit. The command event follows a click through
// OnClickDoCommand and DoCommand.
//
// Images are looked up by name in the toolkit's resources; a missing or empty image is
// simply not drawn and measures 0 by 0.
//
// Thread roles: UI thread only.

#include "base/Delegate.h"
#include "base/String.h"
#include "ui/Bitmap.h"
#include "ui/Pane.h"
#include "ui/Tools.h"
#include "ui/WidgetDelegates.h"

#include <cstdint>
#include <vector>

namespace Zorvanta {

class Button;

// What a click listener is told.
struct ButtonListenerArgs {
    Button* button;
    int mouseButton; // 1 is the left button
    int modifiers; // of the release: 1 shift, 2 command or control, 4 option
};

// Told when a press on a button begins and ends.
class NotifyListener : public AbstractDelegate {
public:
    virtual void BeginNotify(Pane* pane) = 0;
    virtual void EndNotify(Pane* pane) = 0;
};

// Two notify listeners called one after the other; chains of them hold any number.
class NotifyMulticaster : public ListenerPair<NotifyListener, NotifyMulticaster> {
public:
    using ListenerPair::ListenerPair;
    void BeginNotify(Pane* pane) override;
    void EndNotify(Pane* pane) override;
};

class Button : public Pane {
public:
    // Flag bits.
    static constexpr uint32_t kPressed = 1u << 0;
    static constexpr uint32_t kMoused = 1u << 1;
    static constexpr uint32_t kTextColorSet = 1u << 2;
    static constexpr uint32_t kHiliteColorSet = 1u << 3;
    static constexpr uint32_t kGrayedColorSet = 1u << 4;
    static constexpr uint32_t kEmbossed = 1u << 5;
    static constexpr uint32_t kExplicitFontSize = 1u << 6;
    static constexpr uint32_t kBold = 1u << 7;
    static constexpr uint32_t kBoldWhileHilited = 1u << 8;
    static constexpr uint32_t kPushButton = 1u << 9;
    static constexpr int kAlignmentShift = 10;
    static constexpr uint32_t kAlignmentMask = 0xFFu << kAlignmentShift;

    // Empty caption, push-button style, caption centred both ways.
    Button();
    ~Button() override;

    // Operations of the family.
    virtual bool IsHilited() const;
    virtual void DoCommand();
    virtual bool isSelected() const;
    // Nothing calls it and no button overrides it; it does nothing.
    virtual void onEnabled(bool enabled);
    virtual Rect textRect() const;

    void DrawSelf(GraphicsContext& gc) override;
    void HandleMouse(MouseEvent& e) override;

    // Every setter repaints except setHelpText.
    void setText(const char* text);
    const String& text() const { return mText; }
    void setHelpText(const char* text) { mHelpText = text ? text : ""; }
    const String& helpText() const { return mHelpText; }
    void setTextColor(const Color& c);
    void setHiliteTextColor(const Color& c);
    void setGrayedTextColor(const Color& c);
    void setEmbossedTextColor(const Color& c);
    // The shadow colour; drawn only while kEmbossed is set.
    const Color& embossedTextColor() const { return mEmbossedTextColor; }
    // Turns bit 7 (bit 8) on or off.
    void setTextBold(bool bold);
    void setHiliteTextBold(bool bold);
    void setFontSize(float size, Font::Unit unit);
    // Stores horizontal | vertical, a vertical value of 1 taken as 4.
    void setTextAlignment(unsigned horizontal, unsigned vertical);
    unsigned textAlignment() const { return (mButtonFlags & kAlignmentMask) >> kAlignmentShift; }
    void setPushButton(bool push);
    uint32_t buttonFlags() const { return mButtonFlags; }
    bool is_pushed() const { return mButtonFlags & kPressed; }
    bool is_moused() const { return mButtonFlags & kMoused; }

    // Command listeners get the button after each click; null is ignored.
    void AddCommandListener(Delegate1<Pane*>* listener);
    void RemoveCommandListener(Delegate1<Pane*>* listener);
    void OnClickDoCommand(ButtonListenerArgs args);
    void AddNotifyListener(Ref<NotifyListener> listener);
    void RemoveNotifyListener(Ref<NotifyListener> listener);
    NotifyListener* notifyListener() const { return mNotify; }

    Event1<ButtonListenerArgs> mClicked;
    Event1<Pane*> mCommand;

protected:
    // Pressed with the pointer over the button.
    bool pressedOver() const { return is_pushed() && is_moused(); }
    void setButtonFlag(uint32_t flag, bool on);
    // The caption colour for the current state.
    Color captionColor() const;
    // Draws caption into r with the font, colours and alignment of the button.
    void drawCaption(GraphicsContext& gc, const Rect& r, const char* caption);

private:
    Ref<NotifyListener> mNotify;
    String mText;
    String mHelpText;
    float mFontSize = 0.0f;
    Font::Unit mFontUnit = Font::kPixels;
    Color mTextColor;
    Color mHiliteTextColor;
    Color mGrayedTextColor;
    Color mEmbossedTextColor;
    uint32_t mButtonFlags = 0x1600;
};

class ToggleButton : public Button {
public:
    bool IsHilited() const override;
    void DoCommand() override;
    bool isSelected() const override { return mSelected; }
    // Stores, repaints on a change, fires nothing.
    virtual void setSelected(bool selected);
    virtual void SizeToContent();

    void toggle() { setSelected(!isSelected()); }
    void setAutoToggle(bool autoToggle) { mAutoToggle = autoToggle; }
    bool autoToggle() const { return mAutoToggle; }

protected:
    // Stores the state, repainting when it changed; answers whether it did.
    bool storeSelected(bool selected);

private:
    bool mSelected = false;
    bool mAutoToggle = false;
};

// A toggle drawn from a face image stretched to the pane (normal and selected faces), with
// an optional six-frame icon instead of the caption. Tells mSelectionChanged of every
// change of its state.
class SelectableButton : public ToggleButton {
public:
    void setSelected(bool selected) override;
    // Gives the pane the size of the larger image, keeping its centre.
    void SizeToContent() override;
    bool canMeasure() const override;
    void onMeasure(int widthSpec, int heightSpec) override;
    void DrawSelf(GraphicsContext& gc) override;

    // A null selected image means the normal one.
    void setImages(Bitmap* normal, Bitmap* selected);
    void setIcon(Bitmap* icon);
    Bitmap* icon() const { return mIcon; }
    Bitmap* normalImage() const { return mNormal; }
    Bitmap* selectedImage() const { return mSelected; }

    Event1<SelectableButton*> mSelectionChanged;

private:
    Size imagesSize() const;

    Ref<Bitmap> mIcon;
    Ref<Bitmap> mNormal;
    Ref<Bitmap> mSelected;
};

// A selectable button on the plain bevelled faces, with its caption inset.
class SelectableTextButton : public SelectableButton {
public:
    explicit SelectableTextButton(const char* caption = nullptr);
    Rect textRect() const override;
};

// A sequencer page tab: the bevelled faces, with a caption image or a caption of its own.
class SeqPageButton : public SelectableButton {
public:
    SeqPageButton();
    void DrawSelf(GraphicsContext& gc) override;

    void setTextImages(Bitmap* normal, Bitmap* selected);
    void setDisabledImage(Bitmap* image);
    void setText(const char* text);

private:
    Ref<Bitmap> mTextNormal;
    Ref<Bitmap> mTextSelected;
    Ref<Bitmap> mDisabled;
    String mCaption;
};

// A setup page tab on its own faces.
class SetupPageButton : public SelectableButton {
public:
    SetupPageButton();
    void DrawSelf(GraphicsContext& gc) override;

    void setTextImages(Bitmap* normal, Bitmap* selected);
    void setText(const char* text);

private:
    Ref<Bitmap> mTextNormal;
    Ref<Bitmap> mTextSelected;
    String mCaption;
};

// A switch with a lamp ("lightBall": the off and on frames side by side) and a text
// beside it.
class OnOffButton : public ToggleButton {
public:
    explicit OnOffButton(const char* text = nullptr, int alignment = 0);
    void DrawSelf(GraphicsContext& gc) override;

    void setText(const char* text, int alignment);

private:
    Ref<Bitmap> mLamp;
    String mLampText;
    int mAlignment;
};

// A toggle drawn from four frames stacked vertically, each as high as the pane:
// selected, selected and pressed, not selected, not selected and pressed.
class BitmapToggleButton : public ToggleButton {
public:
    explicit BitmapToggleButton(const char* imageName);
    void DrawSelf(GraphicsContext& gc) override;

private:
    Ref<Bitmap> mImage;
};

// A lamp: on, off and greyed images from the three getters, centred in the pane's
// square.
class LightButton : public ToggleButton {
public:
    void DrawSelf(GraphicsContext& gc) override;
    // Resizes to the largest image, moving as the alignment says (1 and 4 centre, 2 and 8
    // keep the right or bottom edge).
    void SizeToContent(unsigned alignment);
    using ToggleButton::SizeToContent;

    virtual Bitmap* getOnStateImage() { return nullptr; }
    virtual Bitmap* getOffStateImage() { return nullptr; }
    virtual Bitmap* getGrayedStateImage() { return getOnStateImage(); }
};

class Light : public LightButton {
public:
    Light();
    Bitmap* getOnStateImage() override { return mOn; }
    Bitmap* getOffStateImage() override { return mOff; }
    Bitmap* getGrayedStateImage() override { return mGrayed ? mGrayed.get() : mOn.get(); }

private:
    Ref<Bitmap> mOn;
    Ref<Bitmap> mOff;
    Ref<Bitmap> mGrayed;
};

// One piece of a stretched image: the source columns (or rows) and where they go.
struct ImageSlice {
    int source;
    int length;
    int destination;
    friend bool operator==(const ImageSlice&, const ImageSlice&) = default;
};

// The pieces that stretch an image of length `image` over `pane` pixels: the whole image
// when they are equal; when the pane is shorter, its first half from the image's start
// and its second half from the image's end; when longer, the first `edge` pixels, then the
// `middle` pixels after them repeated, then the end of the image placed so that it ends
// exactly at the pane's end. The middle is at least one pixel and the edge at most what
// the middle leaves.
std::vector<ImageSlice> StretchSlices(int pane, int image, int edge, int middle);

// Draws an image stretched over area, unscaled piece by piece: rows in bands (a quarter of
// the image at the top and at the bottom, the middle repeated), columns keeping `edge`
// pixels at both ends.
void DrawStretched(GraphicsContext& gc, Bitmap* image, const Rect& area, int edge);

} // namespace Zorvanta
