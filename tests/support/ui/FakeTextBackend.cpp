/*
 * Measures text by counting its characters and draws a string as one filled box whose width comes
 * from the same Advance, so measured and painted widths agree.
 */
#include "ui/FakeTextBackend.h"

#include "ui/TextEncoding.h"

#include <cairo.h>

using namespace Zorvanta;

namespace kvtest {

double FakeTextBackend::Advance(const Font&, const std::string& utf8) { return mAdvance * Utf8Length(utf8); }

bool FakeTextBackend::Metrics(const Font&, double& ascent, double& descent)
{
    ascent = mAscent;
    descent = mDescent;
    return true;
}

void FakeTextBackend::Draw(cairo_t* cr, const Font& font, const std::string& utf8, const Color& color)
{
    double x = 0, y = 0;
    // The caller has moved the user-space origin to the baseline's start, so (0,0) maps to its
    // device position.
    cairo_user_to_device(cr, &x, &y);
    drawn.push_back({utf8, x, y, font.FontFace().c_str(), font.FontSize(), font.GetStyle(), color});
    cairo_set_source_rgba(cr, color.RedValue(), color.GreenValue(), color.BlueValue(), color.AlphaValue());
    // With the default metrics, three characters give a box 18 wide from y = -9 to y = 3.
    cairo_rectangle(cr, 0, -mAscent, Advance(font, utf8), mAscent + mDescent);
    cairo_fill(cr);
}

} // namespace kvtest
