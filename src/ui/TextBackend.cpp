/*
 * Measures and draws single lines of text with Pango on a private font map and one shared context.
 * The constructor builds the fontconfig configuration, hands it to the map and fixes the rendering
 * options on the context. Advance and Draw each build a short-lived layout through NewLine, while
 * Metrics and ResolvedFamily ask Pango about the font directly. Because the context is shared,
 * Draw has to undo the transformation it puts there, or later measurements would be affected.
 */
#include "ui/TextBackend.h"

#include "ui/KavelinFontsConf.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace Zorvanta {

namespace {

TextBackend* gDefault = nullptr;

PangoLayout* NewLine(PangoContext* context, const Font& font, const std::string& utf8)
{
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_font_description(layout, font.GetPlatformFont());
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    return layout;
}

} // namespace

TextBackend& TextBackend::Default()
{
    // An installed backend is not owned and must outlive its use. While one is installed, the
    // Pango backend is not built by this call.
    if (gDefault)
        return *gDefault;
    static PangoTextBackend pango;
    return pango;
}

void TextBackend::SetDefault(TextBackend* backend) { gDefault = backend; }

PangoTextBackend::PangoTextBackend(const char* fontconfigFile)
{
    FcConfig* config = nullptr;
    if (fontconfigFile) {
        config = FcConfigCreate();
        FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(fontconfigFile), FcTrue);
    } else {
        config = FcInitLoadConfig();
    }
    // Loaded after the base configuration, so that its rules are added on top, and before the
    // fonts are built.
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kKavelinFontsConf), FcTrue);
    FcConfigBuildFonts(config);

    mFontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(mFontMap), config);
    FcConfigDestroy(config); // the font map holds its own reference

    mContext = pango_font_map_create_context(mFontMap);
    pango_cairo_context_set_resolution(mContext, 72.0); // sizes are absolute pixels anyway
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(mContext, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(mContext, FALSE);
}

PangoTextBackend::~PangoTextBackend()
{
    g_object_unref(mContext);
    g_object_unref(mFontMap);
}

double PangoTextBackend::Advance(const Font& font, const std::string& utf8)
{
    if (utf8.empty())
        return 0.0;
    PangoLayout* layout = NewLine(mContext, font, utf8);
    PangoRectangle logical;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &logical);
    g_object_unref(layout);
    // Pango counts in units of 1/1024: a logical width of 10240 is 10.0 pixels.
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

bool PangoTextBackend::Metrics(const Font& font, double& ascent, double& descent)
{
    PangoFontMetrics* metrics = pango_context_get_metrics(mContext, font.GetPlatformFont(), nullptr);
    if (!metrics)
        return false;
    ascent = static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    descent = static_cast<double>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    // A font whose ascent and descent are both zero counts as unavailable, though the outputs have
    // been written by then.
    return ascent + descent > 0.0;
}

void PangoTextBackend::Draw(cairo_t* cr, const Font& font, const std::string& utf8, const Color& color)
{
    if (!cr || utf8.empty())
        return;
    // Copies cr's transformation into the context before the layout is made, so that the line is
    // laid out for the scale at which it will be drawn.
    pango_cairo_update_context(cr, mContext);
    PangoLayout* layout = NewLine(mContext, font, utf8);
    cairo_set_source_rgba(cr, color.RedValue(), color.GreenValue(), color.BlueValue(), color.AlphaValue());
    cairo_move_to(cr, 0.0, 0.0);
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
    g_object_unref(layout);
    pango_context_set_matrix(mContext, nullptr); // measuring stays in untransformed pixels
}

std::string PangoTextBackend::ResolvedFamily(const Font& font)
{
    std::string family;
    PangoFont* f = pango_font_map_load_font(mFontMap, mContext, font.GetPlatformFont());
    if (f) {
        PangoFontDescription* d = pango_font_describe(f);
        // The name belongs to the description, so it is copied before the free below. A font that
        // fails to load gives an empty string.
        if (const char* name = pango_font_description_get_family(d))
            family = name;
        pango_font_description_free(d);
        g_object_unref(f);
    }
    return family;
}

} // namespace Zorvanta
