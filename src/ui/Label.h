#pragma once
// Text labels and the "glass" background.
//
// ALabel measures itself and draws its text with its own colour, an embossed shadow, bold
// or turned by an angle; APatternLabel shows a prefix and a pattern name; ATextLabel is a
// plain centred text; EditLabel opens an in-place editor over itself so that its text can
// be selected and copied, never changed. The glass is the background number editors and
// glass combos draw under their content: the image "glass" with its ends kept and its
// middle repeated to the pane's width.
//
// Thread roles: UI thread only.

#include "base/String.h"
#include "ui/Bitmap.h"
#include "ui/Pane.h"
#include "ui/TextEditor.h"
#include "ui/Tools.h"

namespace Zorvanta {

class ALabel : public Pane {
public:
    ALabel() = default;

    void DrawSelf(GraphicsContext& gc) override;
    bool canMeasure() const override { return true; }
    // The text's size with the drawing's font choice, one more each way when embossed;
    // the specifications unchanged when no context can be made.
    void onMeasure(int widthSpec, int heightSpec) override;

    // Each setter repaints and answers the label.
    ALabel& SetText(const char* text);
    ALabel& SetTextAlignment(int alignment);
    ALabel& SetTextFont(Font* font);
    ALabel& SetTextColor(Color c);
    ALabel& ClearTextColor();
    ALabel& SetTextAngle(float degrees);
    ALabel& SetTextAttributeBold(bool bold);
    ALabel& SetEmbossedColor(Color c);
    ALabel& ClearEmbossedColor();

    const String& Text() const { return mText; }
    int TextAlignment() const { return mAlignment; }

protected:
    // The text in r with the label's font choice, in the context's current colour.
    void drawText(GraphicsContext& gc, const Rect& r);

    String mText;

private:
    // The rotated face, used whenever the angle is not 0.
    Ref<Font> rotatedFont() const;

    Ref<Font> mFont;
    Color mTextColor;
    Color mEmbossedColor;
    float mAngle = 0.0f;
    int mAlignment = 4;
    bool mHasTextColor = false;
    bool mEmbossed = false;
    bool mBold = false;
};

class APatternLabel : public ALabel {
public:
    // The text becomes prefix followed by name.
    void SetText(const char* prefix, const char* name);
    const String& PatternName() const { return mPatternName; }

private:
    String mPatternName;
};

// A text centred both ways in palette colour 8.
class ATextLabel : public Pane {
public:
    void SetText(const char* text);
    const String& Text() const { return mText; }
    void DrawSelf(GraphicsContext& gc) override;

private:
    String mText;
};

// A label whose text a left press opens in an in-place editor, to be selected and copied.
// Confirming the editor keeps the label's text.
class EditLabel : public ALabel, public TextEditorHost {
public:
    EditLabel() = default;

    void HandleMouse(MouseEvent& e) override;
    // Losing the focus closes the editor; the label fires no focus event.
    void OnFocusChanged(bool focused) override;
    void BeforeDestroy() override;

    String GetEditorText() override { return mText; }
    void SetEditorText(String) override {}
    void EndEdit() override;
    void CancelEdit() override;
    // "Helvetica Neue" 9 pt.
    Font* GetFont() override;

    bool IsEditing() const { return mEditor != nullptr; }

private:
    void closeEditor();

    TextEditor* mEditor = nullptr;
    Ref<Font> mEditFont;
};

// Something that paints a pane's background.
class Background {
public:
    virtual ~Background() = default;
    virtual void Draw(GraphicsContext& gc, Pane* pane) = 0;
};

// Paints the glass over a pane's bounds; nothing when the image is missing.
class GlassBackground : public Background {
public:
    GlassBackground();
    void Draw(GraphicsContext& gc, Pane* pane) override;

private:
    Ref<Bitmap> mGlass;
};

// A pane on the glass; a missing image fills palette colour 3 instead. Pane is a virtual
// base so that another pane class can be combined with it.
class GlassPane : public virtual Pane {
public:
    GlassPane();
    // Draws as usual, keeping the context's text colour.
    void Draw(GraphicsContext& gc) override;
    void DrawSelf(GraphicsContext& gc) override;

protected:
    Ref<Bitmap> mGlass;
};

// The glass image over a pane of size (w, h): its ends kept, its middle repeated (or, on a
// narrower pane, the image cropped at its own positions).
void DrawGlass(GraphicsContext& gc, Bitmap* glass, Size pane);

} // namespace Zorvanta
