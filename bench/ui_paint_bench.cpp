// A full repaint of an editor-sized root (800 × 588) holding a few hundred filled,
// framed and captioned panes, with text laid out by Pango: the frames per second the
// toolkit can paint.
#include "ui/GraphicsContext.h"
#include "ui/Pane.h"
#include "ui/TestRootPane.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Zorvanta;

struct Captioned : Pane {
    std::string text;
    void DrawSelf(GraphicsContext& gc) override
    {
        gc.SetTextColor(Color::Black);
        gc.DrawString(Bounds(), text.c_str(), -1, 1 | 4);
    }
};

void BM_PaintEditorSizedRoot(benchmark::State& state)
{
    const int columns = 16, rows = 20; // 320 panes of 48 × 27
    std::vector<std::unique_ptr<Captioned>> panes;
    kvtest::TestRootPane root(Rect(0, 0, 800, 588));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto p = std::make_unique<Captioned>();
            p->text = "Knob " + std::to_string(r * columns + c);
            p->Create(&root, Rect(2 + c * 50, 4 + r * 29, 48, 27));
            p->SetBackgroundColor(Color(uint8_t(200 - r * 5), uint8_t(180 + c * 4), 220));
            p->SetBorder(true);
            p->SetBorderColor(Color::Grey);
            panes.push_back(std::move(p));
        }
    }
    root.Paint(); // fonts and caches warm up outside the measurement
    for (auto _ : state) {
        kvtest::TestImage frame = root.Paint();
        benchmark::DoNotOptimize(frame.Surface());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintEditorSizedRoot)->Unit(benchmark::kMillisecond);

} // namespace
