#pragma once
// The Direct page: a read-only table of which articulation each MIDI channel plays over
// which key range in the direct play mode, two title-and-value pairs per row, centred on
// the page. It has no proxy, no MIDI-controller panel, no humaniser and no chooser; the
// shell creates it inset 30 pixels in its panel and never shows, hides or updates it.
//
// Thread roles: [ui] everything.
#include "base/String.h"
#include "editor/SequencerPage.h"
#include "ui/LinearLayout.h"

#include <string>
#include <vector>

namespace Zorvanta {

class DirectPage : public SequencerPageBase0 {
public:
    static constexpr int kRowHeight = 25;

    // The lines of a text, read until its end (a last line without a line feed counts).
    class MySplitter {
    public:
        explicit MySplitter(const char* text);
        int Count() const { return static_cast<int>(mLines.size()); }
        // Line index split at its first TAB; past the end an empty line. A line without a
        // TAB is all title, with an empty value.
        void get_title_and_value(int index, String& title, String& value) const;

    private:
        std::vector<std::string> mLines;
    };

    // The table's row: palette 9, framed in palette 3.
    class MyLayout : public LinearLayout {
    public:
        MyLayout() : LinearLayout(kHorizontal) {}
        void DrawSelf(GraphicsContext& gc) override;
    };

    // The table's measures for a page of width w and height h holding n lines.
    struct Geometry {
        int unit, titleWidth, valueWidth, rows, leftPadding, verticalPadding;
    };
    static Geometry Measure(int w, int h, int n);

    DirectPage() = default;
    // Builds the table over the page from `text` (GetDirectModeText() when null).
    explicit DirectPage(const char* text) : mText(text) {}
    ~DirectPage() override;

    void Create(Pane* parent, const Rect& r) override;
    void Destroy() override;

    MyLayout* Table() const { return mTable; }

private:
    const char* mText = nullptr;
    MyLayout* mTable = nullptr;
};

} // namespace Zorvanta
