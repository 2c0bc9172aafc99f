/*
 * Plays engine notes from mouse strokes over a drawn piano and marks what the engine reports back.
 * The mouse side counts its own presses in mHold, while OnEvent sets mLit from playback events, so
 * pressing a key does not by itself light it. Layout and effect changes only invalidate the pane;
 * DrawSelf then asks the engine afresh for the type of each key. Create must come before the
 * hand-off can deliver repaints, and Connect before the mouse can play. Drawing and hit testing
 * share one unit, the white key width.
 */
#include "editor/Keyboard.h"

#include "base/Assert.h"
#include "editor/Config.h"
#include "ui/GraphicsContext.h"
#include "ui/Tools.h"

#include <cstdio>

namespace Zorvanta {

namespace {

constexpr EQelPars kModePar = kQelMode;
// Values that GetPar(kModePar) is compared with. DrawSelf also assumes kDirectMode when no engine
// is connected, which turns off bands and lamps.
constexpr int kSoloMode = 1;
constexpr int kDirectMode = 6;
constexpr int kGuitarMode = 9;
constexpr int kTopC = Keyboard::kKeys - 1;
constexpr int kIndicatorAttr = 3;

// Key index of each letter (C D E F G A B) inside its octave.
constexpr int kLetterKeys[7] = {0, 2, 4, 5, 7, 9, 11};

// The drawn lamp when "ksLamps.png" is missing: the size of the lit half of the image.
constexpr int kCodeLampWidth = 8;
constexpr int kCodeLampHeight = 5;

struct BandColours {
    Color white, black;
};

BandColours ColoursOf(int type, bool highlight)
{
    if (type == Keyboard::kSwitchKey && highlight)
        return {Color(160, 224, 255), Color(128, 160, 170)};
    switch (type) {
    case Keyboard::kOutsideKey:
        return {Color(128, 128, 128), Color(80, 80, 80)};
    case Keyboard::kStrumTestKey:
        return {Color(140, 140, 140), Color(0, 0, 0)};
    default: // key switches and other function keys
        return {Color(160, 160, 160), Color(40, 40, 40)};
    }
}

// DrawSelf asks this before DrawBand, because the default case of ColoursOf would colour playing
// keys too.
bool HasBand(int type)
{
    return type == Keyboard::kOutsideKey || type == Keyboard::kStrumTestKey || type == Keyboard::kSwitchKey
        || type == Keyboard::kFunctionKey;
}

} // namespace

// Members are built in declaration order, so mRepaint must stay declared above mHandOff, which
// receives its pointer here.
Keyboard::Keyboard() : mRepaint(MemberDelegate(this, &Keyboard::RepaintNow)), mHandOff(mRepaint.get()) {}

Keyboard::~Keyboard() = default;

void Keyboard::CreateWithImage(Pane* parent, const Rect& area, Bitmap* normal, Bitmap* pressed)
{
    mNormal = normal;
    mPressed = pressed;
    if (!mNormal) {
        // The pane's size comes from the image, so the default one is needed now.
        const bool tall = area.height >= kTallHeight;
        mNormal = CreateBitmap(tall ? "kbd.png" : "kbd2.png");
        if (!mPressed)
            mPressed = CreateBitmap(tall ? "kbdPressed.png" : "kbd2Pressed.png");
        if (!mNormal && !tall) {
            mNormal = CreateBitmap("kbd.png");
            if (!mPressed)
                mPressed = CreateBitmap("kbdPressed.png");
        }
    }
    if (!mNormal) {
        Create(parent, area);
        return;
    }
    const int w = mNormal->Width();
    const int h = mNormal->Height();
    Create(parent, Rect(area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h));
}

void Keyboard::Create(Pane* parent, const Rect& bounds)
{
    Pane::Create(parent, bounds);
    mHandOff.Start(this);
}

// Reverses the order of Create: the hand-off stops while the pane it was started with still
// exists.
void Keyboard::BeforeDestroy()
{
    mHandOff.Stop();
    Pane::BeforeDestroy();
}

void Keyboard::Connect(IQel* engine)
{
    ZV_ASSERT(this->model == 0);
    ZV_ASSERT(engine != 0);
    model = engine;
    model->AddFxListener(MemberDelegate(this, &Keyboard::OnFx).get());
}

void Keyboard::Disconnect()
{
    ZV_ASSERT(this->model != 0);
    model->RemoveFxListener(MemberDelegate(this, &Keyboard::OnFx).get());
    model = nullptr;
}

void Keyboard::OnEvent(SPlaybackEvent e)
{
    // The signed cast turns 255 into -1, the case that resets the lit keys.
    const int kind = static_cast<int8_t>(e.kind);
    const int k = e.key - kFirstNote;
    switch (kind) {
    case 11:
    case 10:
        if (!IsKey(k))
            return;
        mLit[static_cast<size_t>(k)] = kind == 11;
        break;
    case -1:
        for (int i = 0; i < kKeys; ++i)
            mLit[static_cast<size_t>(i)] = mHold[static_cast<size_t>(i)] > 0;
        break;
    default:
        return;
    }
    Invalidate();
}

void Keyboard::OnFx(IQel::FxListenerArgs a)
{
    if (a.slot == editor::config::kAllFxSlots || a.control || a.slot == 40 || a.slot == 41)
        mHandOff.Post(kRepaintBit);
}

void Keyboard::RepaintNow(uint64_t) { Invalidate(); }

void Keyboard::UpdateKeyTypes() { Invalidate(); }

void Keyboard::TurnOffAllNotes() { OnEvent(SPlaybackEvent {255, 0, 0, 0}); }

// Needs a connected engine, which HandleMouse checks. The count rises before the engine is told,
// so an event arriving during OnKey already finds the key held.
void Keyboard::press_key(int k)
{
    if (!IsKey(k))
        return;
    ++mHold[static_cast<size_t>(k)];
    model->OnKey(true, k + kFirstNote);
}

// Call it only for a key whose count is above zero, as HandleMouse and ReleaseAllHeld do, so that
// presses and releases stay paired.
void Keyboard::release_key(int k)
{
    if (!IsKey(k))
        return;
    --mHold[static_cast<size_t>(k)];
    model->OnKey(false, k + kFirstNote);
}

// The slot asked for is the key index plus 3, so key 2 reads slot 5. HandleMouse may pass -1 when
// no key is current, which gives false.
bool Keyboard::hasKeySwitchFx(int k)
{
    if (!IsKey(k))
        return false;
    return model->GetKeyType(k + kFirstNote) == kSwitchKey && model->FxControl_IsOn(k + 3)
        && model->GetPar(kModePar) == kSoloMode;
}

// Finds the white key under x, then moves to a black neighbour if the point is high enough and
// near an edge. With 16-pixel keys, x 30 and y 20 give q 1 and r 14, so key 2 becomes key 3; at y
// 60 it stays key 2.
int Keyboard::getKey(Point p) const
{
    const int W = naturalKeyWidth();
    if (W <= 0 || !(p.y > 3 && p.y < Height()) || !(p.x > 0 && p.x < Width()))
        return -1;
    const int q = p.x / W;
    const int r = p.x % W;
    const int n = q % 7;
    const int w = 12 * (q / 7) + kLetterKeys[n];
    int key = w;
    if (p.y > kBlackBandBottom) {
        // Below the black keys, the first column of a white key is the dividing line and hits
        // nothing.
        if (r == 0)
            key = -1;
    } else if (n != 2 && n != 6 && r > W - 4 && w != kTopC) {
        // E, B and the top C have no black key on their right; on the other white keys the last
        // three columns count as the black one.
        key = w + 1;
    } else if (n != 0 && n != 3 && r < 5) {
        key = w - 1;
    }
    // A width that is not a multiple of 50 leaves a sliver right of the top C.
    return IsKey(key) ? key : -1;
}

int Keyboard::ImageHeight() const { return mNormal ? mNormal->Height() : Height(); }

// For the two lower black keys (s + 1) / 2 reaches the boundary they straddle, so half a key is
// taken off; for the upper three it falls one key short, so half is added. With W 16, key 1 gives
// 8 and key 6 gives 56.
int Keyboard::BlackBase(int k) const
{
    const int W = naturalKeyWidth();
    const int s = k % 12;
    int b = W * ((s + 1) / 2 + 7 * (k / 12));
    if (s == 6 || s == 8 || s == 10)
        b += W / 2;
    else
        b -= W / 2;
    return b;
}

// Coordinates count from the top of the image, not of the pane. With height 64 and 16-pixel keys,
// key 0 gives x 1, y 48, 15 by 15, and key 1 gives x 12, y 23, 9 by 14.
Rect Keyboard::touchRect(int k) const
{
    const int W = naturalKeyWidth();
    const int H = ImageHeight();
    if (!IsBlack(k))
        return Rect(W * WhiteIndex(k) + 1, H - H / 4, W - 1, H / 4 - 1);
    return Rect(BlackBase(k) + 4, H - 2 * H / 5 - H / 4, W - 7, H / 4 - 2);
}

void Keyboard::drawTouch(int k, GraphicsContext& gc) { gc.FillRect(touchRect(k), Color::Green); }

void Keyboard::drawFx(int k, int, GraphicsContext& gc)
{
    const Rect r = touchRect(k);
    if (mLamps) {
        const int w = mLamps->Width();
        const int h = mLamps->Height();
        gc.DrawBitmap(Point(r.x + (r.width - w) / 2, r.y - h / 2 - 1), mLamps.get(), Rect(0, h / 2, w, h / 2));
        return;
    }
    const Rect lamp(r.x + (r.width - kCodeLampWidth) / 2, r.y - kCodeLampHeight - 1, kCodeLampWidth, kCodeLampHeight);
    gc.FillOval(lamp, Color(255, 96, 40));
    gc.DrawOval(lamp, Color(120, 30, 10));
}

// Fills only the empty image members, so images handed to CreateWithImage survive. The tall pair
// also serves a short pane whose own images did not load.
void Keyboard::LoadImages()
{
    if (!mLamps)
        mLamps = CreateBitmap("ksLamps.png");
    if (Height() < kTallHeight) {
        if (!mNormal)
            mNormal = CreateBitmap("kbd2.png");
        if (!mPressed)
            mPressed = CreateBitmap("kbd2Pressed.png");
    }
    if (!mNormal)
        mNormal = CreateBitmap("kbd.png");
    if (!mPressed)
        mPressed = CreateBitmap("kbdPressed.png");
}

void Keyboard::DrawKeysByCode(GraphicsContext& gc, int top, int height)
{
    const int W = naturalKeyWidth();
    if (W <= 0)
        return;
    gc.FillRect(Rect(0, top, W * kWhiteKeys, height), Color(250, 250, 246));
    for (int i = 0; i <= kWhiteKeys; ++i)
        gc.FillRect(Rect(i * W, top, 1, height), Color(90, 90, 90));
    gc.FillRect(Rect(0, top + height - 1, W * kWhiteKeys, 1), Color(90, 90, 90));
    // Black keys span the band geometry, scaled from the 16-pixel key the offsets are for.
    const int blackHeight = height <= 64 ? 38 : 47;
    for (int k = 0; k < kKeys; ++k) {
        if (IsBlack(k))
            gc.FillRect(Rect(BlackBase(k) + 3 * W / 16, top, 10 * W / 16, blackHeight), Color(24, 24, 26));
    }
}

// The offsets are pixel counts that fit a 16-pixel key. A white key takes two fills, a narrower
// one beside its black neighbours and a wider one below them.
void Keyboard::DrawBand(GraphicsContext& gc, int k, int type, bool highlight, int top, int H)
{
    const BandColours colours = ColoursOf(type, highlight);
    const bool grey = type == kOutsideKey;
    const int B = H <= 64 ? 38 : 47;
    const int T = H <= 64 ? 39 : 47;
    auto fill = [&](int x1, int y1, int x2, int y2, Color c) {
        gc.FillRect(Rect::FromCorners(x1, top + y1, x2, top + y2), c);
    };
    if (IsBlack(k)) {
        const int b = BlackBase(k);
        if (grey)
            fill(b + 3, 1, b + 13, B, colours.black);
        else
            fill(b + 4, 1, b + 11, T - 1, colours.black);
        return;
    }
    // The upper part leaves room for the black neighbours: left and right of the plain
    // band, then of the function-key band.
    struct Upper {
        int left, right, keyLeft, keyRight;
    };
    // The plain band of C ends at 11, just where that of key 1 begins: BlackBase(1) is 8 and the
    // band adds 3.
    static constexpr Upper kCF {0, 11, 1, 10}, kDGA {4, 12, 5, 10}, kEB {4, 15, 5, 14}, kTop {0, 15, 1, 14};
    const int n = k % 12;
    const Upper& u = k == kTopC ? kTop : (n == 0 || n == 5) ? kCF : (n == 4 || n == 11) ? kEB : kDGA;
    const int x0 = naturalKeyWidth() * WhiteIndex(k);
    if (grey) {
        fill(x0 + u.left, 1, x0 + u.right, B, colours.white);
        fill(x0, B, x0 + 15, H - 1, colours.white);
    } else {
        fill(x0 + u.keyLeft, 1, x0 + u.keyRight, T, colours.white);
        fill(x0 + 1, T, x0 + 14, H - 1, colours.white);
    }
}

// An octave has seven white keys, so number i sits on the C at 7 * W * i, and the last, 7, on the
// top C.
void Keyboard::DrawOctaveNumbers(GraphicsContext& gc, int top, int H)
{
    const int W = naturalKeyWidth();
    Ref<Font> font = Font::Create("Helvetica Neue", 7.5f, Font::kRegular, Font::kPoints);
    Ref<Font> previous = gc.SetFont(font.get());
    const Color previousColour = gc.TextColor();
    gc.SetTextColor(Color(0, 0, 0));
    for (int i = 0; i <= 7; ++i) {
        char text[4];
        std::snprintf(text, sizeof text, "%d", i);
        gc.DrawString(Rect(7 * W * i + 1, top + H - W - 2, W - 2, W - 2), text, -1, 5);
    }
    gc.SetTextColor(previousColour);
    gc.SetFont(previous.get());
}

void Keyboard::DrawSelf(GraphicsContext& gc)
{
    LoadImages();
    const int H = ImageHeight();
    const int top = Height() - H;
    const int W = naturalKeyWidth();
    if (mNormal)
        gc.DrawBitmap(Point(0, top), mNormal.get());
    else
        DrawKeysByCode(gc, top, H);
    // Only white keys are cut from the pressed image, each from its own column; a lit black key
    // gets just the touch mark.
    if (mPressed) {
        for (int k = 0; k < kKeys; ++k) {
            if (mLit[static_cast<size_t>(k)] && !IsBlack(k)) {
                const int x = W * WhiteIndex(k);
                gc.DrawBitmap(Point(x, top), mPressed.get(), Rect(x, 0, W, H));
            }
        }
    }

    const int mode = model ? model->GetPar(kModePar) : kDirectMode;
    const bool lampsShown = mode == kSoloMode || mode == kGuitarMode;
    // Slots follow the order of the key switches, not the key index. Twelve switches in the first
    // group take slots 3 to 14, and the next key of another type moves the count to 19 for the
    // second group. A switch past slot 35 gets neither lamp nor highlight.
    int slot = kFirstSwitchSlot;
    bool afterSwitch = false;
    for (int k = 0; k < kKeys; ++k) {
        const int type = model ? model->GetKeyType(k + kFirstNote) : kPlayingKey;
        bool lampLit = false;
        bool highlight = false;
        // Reached only with an engine, because without one each key counts as kPlayingKey; model
        // therefore needs no test in this branch.
        if (type == kSwitchKey) {
            if (slot <= kLastSwitchSlot) {
                lampLit = lampsShown && model->FxControl_IsOn(slot);
                highlight = model->FxControl_Attr(slot, kIndicatorAttr) >= 0;
            }
            ++slot;
            afterSwitch = true;
        } else if (afterSwitch && slot < kSecondGroupSlot) {
            slot = kSecondGroupSlot;
        }
        // Must come before the origin moves, because DrawBand adds top itself.
        if (mode != kDirectMode && HasBand(type))
            DrawBand(gc, k, type, highlight, top, H);
        // The marks are placed on the image, which sits at the bottom of the pane.
        const Point origin = gc.ChangeOrigin(gc.GetOrigin() + Point(0, top));
        if (mLit[static_cast<size_t>(k)])
            drawTouch(k, gc);
        if (lampLit)
            drawFx(k, slot - 1, gc);
        gc.SetOrigin(origin.x, origin.y);
    }
    DrawOctaveNumbers(gc, top, H);
}

void Keyboard::ReleaseAllHeld()
{
    for (int k = 0; k < kKeys; ++k) {
        if (mHold[static_cast<size_t>(k)] > 0)
            release_key(k);
    }
}

void Keyboard::HandleMouse(MouseEvent& e)
{
    const bool shift = e.modifiers & kModShift;
    const bool leftPress = e.type == kMouseDown && e.button == MouseButtons::Left;
    const bool leftDrag = e.type == kMouseDrag && (e.buttons & kLeftButtonMask);
    if (model && (leftPress || leftDrag)) {
        const int k = getKey(e);
        if (k != -1 && k != mCurrent) {
            if (IsKey(mCurrent) && mHold[static_cast<size_t>(mCurrent)] > 0 && !shift && !hasKeySwitchFx(mCurrent))
                release_key(mCurrent);
            mCurrent = k;
            // A key still held from an earlier stroke is not struck again when the mouse enters
            // it.
            if (mHold[static_cast<size_t>(k)] <= 0)
                press_key(k);
            else if (leftPress && shift && !hasKeySwitchFx(k))
                release_key(k);
        }
    } else if (model && e.type == kMouseUp && e.button == MouseButtons::Left) {
        // Letting go on an active Solo key switch skips the whole sweep, so other held keys stay
        // down too.
        if (!shift && !hasKeySwitchFx(mCurrent))
            ReleaseAllHeld();
        // Clearing the key lets the next click on the same one pass the k != mCurrent test.
        mCurrent = -1;
    } else if (model && e.type == kMouseDown && e.button == MouseButtons::Right) {
        // Talks to the engine directly, so the hold counts stay as they are.
        for (int k = 0; k < kKeys; ++k) {
            if (mHold[static_cast<size_t>(k)] > 0) {
                model->OnKey(false, k + kFirstNote);
                model->OnKey(true, k + kFirstNote);
            }
        }
    }
    Pane::HandleMouse(e);
}

} // namespace Zorvanta
