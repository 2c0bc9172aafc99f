#pragma once
// How the drawing context measures and draws one line of text. Pango (through
// pangocairo) is the default; tests of alignment and measuring install a backend with
// fixed metrics, so that they never depend on the fonts of the machine.
//
// The text handed over is valid UTF-8 of one line; sizes are pixels.
//
// Thread roles: UI thread only.

#include "ui/Color.h"
#include "ui/Tools.h"

#include <string>

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;

namespace Zorvanta {

class TextBackend {
public:
    virtual ~TextBackend() = default;

    // The logical advance of the laid-out line.
    virtual double Advance(const Font& font, const std::string& utf8) = 0;
    // The font's ascent and descent; false when the font cannot be had.
    virtual bool Metrics(const Font& font, double& ascent, double& descent) = 0;
    // Draws the line in color with its baseline starting at the origin of cr's user space.
    virtual void Draw(cairo_t* cr, const Font& font, const std::string& utf8, const Color& color) = 0;

    // The backend contexts use unless told otherwise: Pango over the toolkit's font
    // configuration, made on first use.
    static TextBackend& Default();
    // Installs another default; null restores Pango.
    static void SetDefault(TextBackend* backend);
};

// Pango over a font configuration of its own: the system's (or the file
// FONTCONFIG_FILE names), or the given file, with the toolkit's face substitutions
// (fonts/kavelin-fonts.conf) on top. Glyphs are anti-aliased, unhinted, and placed at
// unrounded positions.
class PangoTextBackend : public TextBackend {
public:
    explicit PangoTextBackend(const char* fontconfigFile = nullptr);
    ~PangoTextBackend() override;
    PangoTextBackend(const PangoTextBackend&) = delete;
    PangoTextBackend& operator=(const PangoTextBackend&) = delete;

    double Advance(const Font& font, const std::string& utf8) override;
    bool Metrics(const Font& font, double& ascent, double& descent) override;
    void Draw(cairo_t* cr, const Font& font, const std::string& utf8, const Color& color) override;

    // The family fontconfig substitutes for the font, for diagnostics and tests.
    std::string ResolvedFamily(const Font& font);

private:
    PangoFontMap* mFontMap = nullptr;
    PangoContext* mContext = nullptr;
};

} // namespace Zorvanta
