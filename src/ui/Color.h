#pragma once
// Zorvanta::Color: an RGBA colour of four floats from 0 to 1, copied by value.
//
// Thread roles: a plain value [any]; the named colours are constants.

#include <cstdint>

namespace Zorvanta {

class Color {
public:
    // Black.
    constexpr Color() = default;
    constexpr Color(unsigned char r, unsigned char g, unsigned char b)
        : mRed(r / 255.0f), mGreen(g / 255.0f), mBlue(b / 255.0f)
    {
    }
    virtual ~Color() = default;
    constexpr Color(const Color&) = default;
    constexpr Color& operator=(const Color&) = default;

    static const Color Black;
    static const Color Grey;
    static const Color White;
    static const Color Red;
    static const Color Yellow;
    static const Color Green;
    static const Color Cyan;
    static const Color Blue;
    static const Color Magenta;

    // Each component clamped to 0..255 and divided by 255; alpha 1.
    void SetRGB(int r, int g, int b);
    // Components from 0 to 1, used unchanged.
    void SetRGBA(float r, float g, float b, float a)
    {
        mRed = r;
        mGreen = g;
        mBlue = b;
        mAlpha = a;
    }

    float RedValue() const { return mRed; }
    float GreenValue() const { return mGreen; }
    float BlueValue() const { return mBlue; }
    float AlphaValue() const { return mAlpha; }

    // A component times 255, rounded, low eight bits.
    int R() const { return ToByte(mRed); }
    int G() const { return ToByte(mGreen); }
    int B() const { return ToByte(mBlue); }

    // Red, green and blue times f; alpha kept; not clamped.
    void MultiplyBrightness(float f);
    Color CopyWithBrightness(float f) const;
    // Every component becomes f × this + (1 − f) × other; not clamped.
    void MixWithColor(const Color& other, float f);

    friend bool operator==(const Color& a, const Color& b)
    {
        return a.mRed == b.mRed && a.mGreen == b.mGreen && a.mBlue == b.mBlue && a.mAlpha == b.mAlpha;
    }

private:
    static int ToByte(float v);

    float mRed = 0.0f;
    float mGreen = 0.0f;
    float mBlue = 0.0f;
    float mAlpha = 1.0f;
};

} // namespace Zorvanta
