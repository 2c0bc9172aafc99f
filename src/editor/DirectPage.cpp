/*
 * Turns tab-separated text into a read-only table of labels. Create cuts the text into lines,
 * derives the table's measures from the page size and the line count, and fills four vertical
 * columns, a title and a value column for each half of the lines. The page owns the table; Destroy
 * deletes it and clears the pointer, so the destructor deletes just a table that Destroy has not
 * yet taken.
 */
#include "editor/DirectPage.h"

#include "base/ModuleTexts.h"
#include "editor/ModePanel.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <cstring>

namespace Zorvanta {

DirectPage::MySplitter::MySplitter(const char* text)
{
    if (!text)
        return;
    const char* p = text;
    // An empty line between two line feeds is kept as an empty entry, while a line feed at the
    // very end starts no further line.
    while (*p) {
        const char* end = std::strchr(p, '\n');
        if (!end) {
            mLines.emplace_back(p);
            break;
        }
        mLines.emplace_back(p, end);
        p = end + 1;
    }
}

void DirectPage::MySplitter::get_title_and_value(int index, String& title, String& value) const
{
    const std::string line = index >= 0 && index < Count() ? mLines[static_cast<size_t>(index)] : std::string();
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) {
        title = String(line.c_str());
        value = String("");
        return;
    }
    title = String(line.substr(0, tab).c_str());
    value = String(line.substr(tab + 1).c_str());
}

void DirectPage::MyLayout::DrawSelf(GraphicsContext& gc)
{
    PageLayout::DrawBackground(gc, Bounds(), Bounds());
}

DirectPage::Geometry DirectPage::Measure(int w, int h, int n)
{
    Geometry g {};
    g.unit = w / 14;
    g.titleWidth = 2 * g.unit;
    g.valueWidth = 4 * g.unit;
    // Rounds up so that an odd line gets a row too: 31 lines make 16 rows, 400 pixels high, and a
    // page 440 high leaves 20 above and below.
    g.rows = (n + 1) / 2;
    g.leftPadding = g.unit + (w - 12 * g.unit) / 2;
    g.verticalPadding = (h - kRowHeight * g.rows) / 2;
    return g;
}

DirectPage::~DirectPage()
{
    if (mTable) {
        mTable->Destroy();
        delete mTable;
    }
}

void DirectPage::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    const MySplitter lines(mText ? mText : GetDirectModeText());
    const Geometry g = Measure(Width(), Height(), lines.Count());

    auto* table = new MyLayout;
    LinearLayout* columns[4];
    for (LinearLayout*& column : columns) {
        column = new LinearLayout(LinearLayout::kVertical);
        table->AddChild(column, -1, 0, 0);
    }
    auto addPair = [&](int line, LinearLayout* titles, LinearLayout* values) {
        String title, value;
        lines.get_title_and_value(line, title, value);
        titles->AddChild(ModePanel::CreateLabel(title.c_str(), 0, 4), -1, g.titleWidth, kRowHeight);
        values->AddChild(ModePanel::CreateLabel(value.c_str(), 0, 4), -1, g.valueWidth, kRowHeight);
    };
    for (int i = 0; i < g.rows; ++i) {
        addPair(i, columns[0], columns[1]);
        addPair(g.rows + i, columns[2], columns[3]);
    }
    table->setPadding(g.leftPadding, g.verticalPadding, 0, g.verticalPadding);
    mTable = table;
    mTable->Create(this, Bounds());
}

void DirectPage::Destroy()
{
    SequencerPageBase0::Destroy();
    if (mTable) {
        mTable->Destroy();
        delete mTable;
        mTable = nullptr;
    }
}

} // namespace Zorvanta
