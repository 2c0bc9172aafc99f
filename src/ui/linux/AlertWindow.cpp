/*
 * Shows a modal question or notice and blocks until it is answered. RunAlert wraps the message
 * first, because the number of lines fixes the window's height, then shows a window that lives on
 * its stack and runs the system until the window's done flag is set. Events arrive in OnEvent,
 * which moves the focus or records an answer, and the result is read only after the loop ends.
 */
#include "ui/linux/AlertWindow.h"

#include "ui/GraphicsContext.h"
#include "ui/linux/PaintedWindow.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Zorvanta;

namespace zorvanta::x11 {

namespace {

// Layout in pixels, shared by Paint, ButtonRect and the height sum in RunAlert. The 4 below the
// title is written out in both Paint and RunAlert, so those two must change together.
constexpr int kWidth = 380;
constexpr int kMargin = 16;
constexpr int kTitleHeight = 22;
constexpr int kLineHeight = 17;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 24;

// Key codes of the letters that answer a question.
constexpr int kKeyY = 16;
constexpr int kKeyN = 45;

// Fills each line with words until the next one would exceed width; a single word wider than that
// stays whole on its own line. A newline starts a new paragraph, and the <= in both loops admits a
// last empty piece, so "a\n" gives "a" and an empty line, and an empty text gives one empty line.
std::vector<std::string> WrapLines(const std::string& text, int width)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string paragraph = text.substr(start, end - start);
        std::string line;
        std::size_t i = 0;
        while (i <= paragraph.size()) {
            std::size_t space = paragraph.find(' ', i);
            if (space == std::string::npos)
                space = paragraph.size();
            const std::string word = paragraph.substr(i, space - i);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && StandardTextWidth(candidate.c_str()) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            i = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

class AlertWindow : public PaintedWindow {
public:
    AlertWindow(WindowSystem& system, const Rect& r, std::string title, std::vector<std::string> lines, bool question)
        : PaintedWindow(system, WindowKind::Popup, r), mTitle(std::move(title)), mLines(std::move(lines)),
          mQuestion(question)
    {
    }

    // Polled by RunAlert's loop; yes has a meaning only once this is true.
    bool done = false;
    bool yes = false;

protected:
    // Buttons from the right: the default ("NO" or "OK") rightmost, then "YES".
    Rect ButtonRect(int i) const
    {
        // In a window 380 wide, button 0 starts at 380 - 16 - 72 = 292 and button 1 at 210, which
        // leaves 10 pixels between them.
        const Size size = ClientSize();
        return Rect(size.width - kMargin - (i + 1) * kButtonWidth - i * 10, size.height - kMargin - kButtonHeight,
            kButtonWidth, kButtonHeight);
    }
    int ButtonCount() const { return mQuestion ? 2 : 1; }
    const char* ButtonText(int i) const { return mQuestion ? (i == 0 ? "NO" : "YES") : "OK"; }

    void Paint(GraphicsContext& gc) override
    {
        const Size size = ClientSize();
        gc.FillRect(Rect(0, 0, size.width, size.height), Color(0xEC, 0xEC, 0xEC));
        gc.DrawRect(Rect(0, 0, size.width, size.height), Color(0x80, 0x80, 0x80));
        gc.SetTextColor(Color(0x10, 0x10, 0x10));
        Ref<Font> bold = Font::Create("Helvetica Neue", 13, Font::kBold, Font::kPixels);
        gc.DrawString(Rect(kMargin, kMargin, size.width - 2 * kMargin, kTitleHeight), mTitle.c_str(), -1, bold.get(), 4);
        int y = kMargin + kTitleHeight + 4;
        for (const std::string& line : mLines) {
            gc.DrawString(Rect(kMargin, y, size.width - 2 * kMargin, kLineHeight), line.c_str(), -1, 4);
            y += kLineHeight;
        }
        for (int i = 0; i < ButtonCount(); ++i) {
            const Rect b = ButtonRect(i);
            const bool focused = i == mFocus;
            gc.FillRect(b, focused ? Color(0x35, 0x74, 0xD8) : Color(0xFF, 0xFF, 0xFF));
            gc.DrawRect(b, Color(0x70, 0x70, 0x70));
            gc.SetTextColor(focused ? Color(0xFF, 0xFF, 0xFF) : Color(0x10, 0x10, 0x10));
            gc.DrawString(b, ButtonText(i), -1, 1 | 4);
        }
    }

    void OnEvent(WindowEvent& e) override
    {
        if (e.kind == WindowEvent::kKey && (e.type == 0 || e.type == 1)) {
            switch (e.key) {
            case 36:
            case 76:
            case 49: // Return, keypad Enter, Space
                Answer(mQuestion && mFocus == 1);
                return;
            case 53:
                Answer(false);
                return;
            case 48:
            case 123:
            case 124: // Tab and the side arrows
                // With one button the focus stays at 0; with two it flips, so both directions can
                // share this step.
                mFocus = (mFocus + 1) % ButtonCount();
                Repaint();
                return;
            case kKeyY:
                if (mQuestion)
                    Answer(true);
                return;
            case kKeyN:
                if (mQuestion)
                    Answer(false);
                return;
            default:
                return;
            }
        }
        if (e.kind != WindowEvent::kMouse)
            return;
        if (e.type == 9) {
            mPressed = ButtonAt(e.x, e.y);
        } else if (e.type == 10) {
            const int b = ButtonAt(e.x, e.y);
            // A click counts only when press and release hit the same button. The b >= 0 test is
            // needed because a press and a release that both miss would match as -1.
            if (b >= 0 && b == mPressed)
                Answer(mQuestion && b == 1);
            mPressed = -1;
        }
    }

private:
    int ButtonAt(int x, int y) const
    {
        for (int i = 0; i < ButtonCount(); ++i)
            if (ButtonRect(i).Contains(Point(x, y)))
                return i;
        return -1;
    }

    void Answer(bool answer)
    {
        yes = answer;
        done = true;
    }

    std::string mTitle;
    std::vector<std::string> mLines;
    bool mQuestion;
    int mFocus = 0;
    int mPressed = -1;
};

} // namespace

bool RunAlert(WindowSystem& system, const char* title, const char* message, int kind, int centreX, int centreY)
{
    const std::vector<std::string> lines = WrapLines(message ? message : "", kWidth - 2 * kMargin);
    // One line gives 16 + 22 + 4 + 17 + 14 + 24 + 16 = 113: the text ends at 59 and ButtonRect
    // puts the buttons at 113 - 16 - 24 = 73, so the 14 is the gap between them.
    const int height = kMargin + kTitleHeight + 4 + static_cast<int>(lines.size()) * kLineHeight + 14 + kButtonHeight
        + kMargin;
    const WinRect screen = system.ScreenBounds();
    // std::clamp needs an upper bound not below the lower one; std::max ensures that on a screen
    // smaller than the window, which then starts at the screen's left or top edge.
    const int x = std::clamp(centreX - kWidth / 2, screen.x, std::max(screen.x, screen.x + screen.width - kWidth));
    const int y = std::clamp(centreY - height / 2, screen.y, std::max(screen.y, screen.y + screen.height - height));
    AlertWindow alert(system, Rect(x, y, kWidth, height), title ? title : "", lines, kind == 1);
    alert.Show();
    // The alert runs even when the grab fails, and only a grab that succeeded is released.
    const bool grabbed = system.GrabInput(alert.Window());
    system.RunUntil([&] { return alert.done; });
    if (grabbed)
        system.UngrabInput();
    return kind == 1 && alert.yes;
}

} // namespace zorvanta::x11
