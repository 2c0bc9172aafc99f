#pragma once
// Keyboard: the editor's on-screen piano of 85 keys, notes 24 to 108. It shows the role of
// each key in the engine's current layout as coloured bands, a lamp over every key switch
// whose effect is on, the octave numbers and the keys the engine reports as sounding, and
// plays notes through the engine's OnKey when the user clicks or drags over it: a drag
// plays a glissando, shift latches the keys, a shift-click frees a latched key and a
// right click strikes the held keys again.
//
// Key k (0..84) is note k + 24; the 50 white keys share the width, W = width / 50 each.
// The key images ("kbd.png" and "kbdPressed.png", or "kbd2.png" and "kbd2Pressed.png"
// for a pane under 65 pixels high) set the pane's size; without them the pane takes the
// area it is given and draws its keys itself, and without "ksLamps.png" it draws its
// lamps itself.
//
// Thread roles: everything [ui], except OnFx [any], which may come on an engine thread
// and only posts the repaint to the pane's UiHandOff.
#include "editor/UiHandOff.h"
#include "plugin/IQel.h"
#include "ui/Bitmap.h"
#include "ui/Pane.h"

#include <array>
#include <cstdint>

namespace Zorvanta {

class Keyboard : public Pane {
public:
    static constexpr int kKeys = 85;
    static constexpr int kFirstNote = 24;
    static constexpr int kWhiteKeys = 50;
    // The bottom of the black-key band of the hit test, whatever the image.
    static constexpr int kBlackBandBottom = 48;
    // Panes below this height use the short images.
    static constexpr int kTallHeight = 65;
    // Lamps: only the first key switches of a layout have an effect slot.
    static constexpr int kFirstSwitchSlot = 3;
    static constexpr int kSecondGroupSlot = 19;
    static constexpr int kLastSwitchSlot = 35;

    // The engine's key types that get a band.
    enum KeyType : int { kOutsideKey = 0, kStrumTestKey = 4, kPlayingKey = 5, kSwitchKey = 6, kFunctionKey = 8 };

    Keyboard();
    ~Keyboard() override;

    // Keeps the images given (a null one is loaded on first drawing) and creates the pane
    // in parent at the normal image's size, centred in area. With no normal image the
    // default images are loaded first by the area's height; when none loads the pane
    // takes the whole area and draws its keys itself.
    void CreateWithImage(Pane* parent, const Rect& area, Bitmap* normal, Bitmap* pressed);
    void Create(Pane* parent, const Rect& bounds) override;
    void BeforeDestroy() override;

    // Requires no engine yet and a real one; listens to its effect notices.
    void Connect(IQel* engine);
    // Requires an engine.
    void Disconnect();
    IQel* Engine() const { return model; }

    // A display event: 11 lights a key, 10 unlights it, 255 (-1) leaves lit only the keys
    // the mouse holds. Anything else, or a note outside 24..108, is dropped unpainted.
    void OnEvent(SPlaybackEvent e);
    // [any] Repaints, on the UI thread, for every slot, any effect-control slot, or the
    // manual effects 40 and 41.
    void OnFx(IQel::FxListenerArgs a);
    // The key roles moved (keyboard split, drop, octave, bass mode, string keys).
    void UpdateKeyTypes();
    void TurnOffAllNotes();

    void press_key(int k);
    void release_key(int k);
    // A key switch whose effect is on, in Solo mode: its key stays down on release.
    bool hasKeySwitchFx(int k);
    // The key under the point, -1 for none.
    int getKey(MouseEvent& e) const { return getKey(e.position); }
    int getKey(Point p) const;
    // Where a sounding key is marked.
    Rect touchRect(int k) const;
    void drawTouch(int k, GraphicsContext& gc);
    // The lit lamp centred over the key's touch rectangle.
    void drawFx(int k, int slot, GraphicsContext& gc);

    void DrawSelf(GraphicsContext& gc) override;
    void HandleMouse(MouseEvent& e) override;

    int naturalKeyWidth() const { return Width() / kWhiteKeys; }
    bool IsLit(int k) const { return IsKey(k) && mLit[static_cast<size_t>(k)]; }
    int HoldCount(int k) const { return IsKey(k) ? mHold[static_cast<size_t>(k)] : 0; }
    int CurrentKey() const { return mCurrent; }
    Bitmap* NormalImage() const { return mNormal.get(); }

    static constexpr bool IsKey(int k) { return k >= 0 && k < kKeys; }
    static constexpr bool IsBlack(int k)
    {
        const int s = k % 12;
        return s == 1 || s == 3 || s == 6 || s == 8 || s == 10;
    }
    // 7 * octave + (semitone + 1) / 2.
    static constexpr int WhiteIndex(int k) { return 7 * (k / 12) + (k % 12 + 1) / 2; }

private:
    static constexpr uint64_t kRepaintBit = 1;

    // The image height, or the pane's without an image.
    int ImageHeight() const;
    // The left edge of a black key's geometry.
    int BlackBase(int k) const;
    void LoadImages();
    void DrawKeysByCode(GraphicsContext& gc, int top, int height);
    void DrawBand(GraphicsContext& gc, int k, int type, bool highlight, int top, int height);
    void DrawOctaveNumbers(GraphicsContext& gc, int top, int height);
    void ReleaseAllHeld();
    void RepaintNow(uint64_t bits);

    // Named as the assertions name it.
    IQel* model = nullptr;
    std::array<bool, kKeys> mLit {};
    std::array<int8_t, kKeys> mHold {};
    Ref<Bitmap> mLamps;
    Ref<Bitmap> mNormal;
    Ref<Bitmap> mPressed;
    int mCurrent = -1;
    Ref<Delegate1<uint64_t>> mRepaint;
    UiHandOff mHandOff;
};

} // namespace Zorvanta
