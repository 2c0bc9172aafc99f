#pragma once
// Zorvanta::Color: an RGBA colour of four floats from 0 to 1, copied by value.
//
// Thread roles: a plain value [any].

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

    // Components from 0 to 1, used unchanged.
    void SetRGBA(float r, float g, float b, float a)
    {
        mRed = r;
        mGreen = g;
        mBlue = b;
        mAlpha = a;
    }

    float Red() const { return mRed; }
    float Green() const { return mGreen; }
    float Blue() const { return mBlue; }
    float Alpha() const { return mAlpha; }

    // A component times 255, rounded, low eight bits.
    int R() const { return ToByte(mRed); }
    int G() const { return ToByte(mGreen); }
    int B() const { return ToByte(mBlue); }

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
