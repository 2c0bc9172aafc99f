#pragma once
// A text backend with fixed metrics: every character advances the same width and every
// font has the same ascent and descent, whatever its face and size. It records each line
// it draws, with the baseline in root (device) coordinates, and paints the line's box in
// the text colour so that pixel probes see it.

#include "ui/TextBackend.h"

#include <string>
#include <vector>

namespace kvtest {

class FakeTextBackend : public Zorvanta::TextBackend {
public:
    explicit FakeTextBackend(double advance = 6.0, double ascent = 9.0, double descent = 3.0)
        : mAdvance(advance), mAscent(ascent), mDescent(descent)
    {
    }

    double Advance(const Zorvanta::Font& font, const std::string& utf8) override;
    bool Metrics(const Zorvanta::Font& font, double& ascent, double& descent) override;
    void Draw(cairo_t* cr, const Zorvanta::Font& font, const std::string& utf8, const Zorvanta::Color& color) override;

    struct Line {
        std::string text;
        double x, y; // the baseline's start, root coordinates
        std::string face;
        double size;
        int style;
        Zorvanta::Color color;
    };
    std::vector<Line> drawn;

private:
    double mAdvance, mAscent, mDescent;
};

// Makes a backend the default for the length of a scope.
class DefaultTextBackend {
public:
    explicit DefaultTextBackend(Zorvanta::TextBackend& backend) { Zorvanta::TextBackend::SetDefault(&backend); }
    ~DefaultTextBackend() { Zorvanta::TextBackend::SetDefault(nullptr); }
    DefaultTextBackend(const DefaultTextBackend&) = delete;
    DefaultTextBackend& operator=(const DefaultTextBackend&) = delete;
};

} // namespace kvtest
