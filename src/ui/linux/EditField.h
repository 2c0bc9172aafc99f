#pragma once
// The single-line text field of in-place editing and the path prompt: the text (UTF-8),
// a caret and a selection, drawn white on black. The view that shows it hands it the
// keys, the typed text and the mouse inside its frame.
//
// Keys: the arrows move the caret (with Shift they extend the selection), Home and End
// go to the ends, Backspace and Delete remove, Ctrl+A selects all, Ctrl+C, Ctrl+X and
// Ctrl+V copy, cut and paste through the clipboard. Return and Escape are handed to the
// host, after which the field must not be touched again: the host may delete it.
//
// Thread roles: UI thread only.

#include "base/Object.h"
#include "ui/Geometry.h"
#include "ui/Tools.h"

#include <string>

namespace Zorvanta {
class GraphicsContext;
}

namespace zorvanta::x11 {

class EditField {
public:
    class Host {
    public:
        virtual void FieldReturn() = 0;
        virtual void FieldEscape() = 0;
        // The field looks different now: repaint its frame.
        virtual void FieldChanged() = 0;
        virtual bool GetClipboard(std::string& text) = 0;
        virtual void SetClipboard(const std::string& text) = 0;

    protected:
        ~Host() = default;
    };

    // frame in the view's pixels; a null font is the standard one.
    EditField(Host& host, const Zorvanta::Rect& frame, const std::string& text, Zorvanta::Font* font);

    const Zorvanta::Rect& Frame() const { return mFrame; }
    const std::string& Text() const { return mText; }
    // Byte offsets into the text; the selection runs between anchor and caret.
    std::size_t Caret() const { return mCaret; }
    std::size_t Anchor() const { return mAnchor; }
    std::string SelectedText() const;

    // Key events of types 0 to 2 with the toolkit's key code and what the key typed.
    void Key(int type, int key, const std::string& typed, unsigned modifiers);
    // Mouse events in the view's pixels; answers whether the field keeps the mouse
    // (from a press inside until the release).
    bool Mouse(int type, Zorvanta::Point position, unsigned modifiers, int clicks);
    bool Tracking() const { return mTracking; }
    // Paints into gc (the view's pixels).
    void Draw(Zorvanta::GraphicsContext& gc);

private:
    double Advance(std::size_t bytes) const;
    std::size_t OffsetAt(int x) const;
    void Insert(const std::string& s);
    void DeleteSelection();
    void MoveTo(std::size_t offset, bool extend);
    void Changed();

    Host& mHost;
    Zorvanta::Rect mFrame;
    std::string mText;
    Zorvanta::Ref<Zorvanta::Font> mFont;
    std::size_t mCaret = 0;
    std::size_t mAnchor = 0;
    double mScroll = 0;
    bool mTracking = false;
};

} // namespace zorvanta::x11
