// How a strum spreads over the strings: each string's velocity from the balance knobs and
// the time the whole stroke takes. Integer arithmetic throughout, divisions truncating
// towards zero, as the knobs' percentages are meant.
#include "guitar/GuitarKnobs.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kStrum = 0;
constexpr int kMuted = 1;
constexpr int kSlow = 2;
constexpr int kOwnAmounts = 3;

// A percentage of t.
int64_t Percent(int64_t t, long p)
{
    return p * t / 100;
}

} // namespace

int CGuitarKnobs::applyVoiceVelo(int v, int i, bool subtract) const
{
    if (Get(66) == 0 || i < 0 || i > 5)
        return v;
    const long offset = Get(67 + i); // vbalVoiceVelo
    return static_cast<int>(std::clamp<long>(subtract ? v - offset : v + offset, 1, 127));
}

int CGuitarKnobs::countVelo(int i, int n, int v, bool up, int type, int& mid, bool forced) const
{
    if (n <= 0 || i < 0 || i >= n)
        return v;
    if (!forced && Get(264) != 0 && type != kMuted)
        return v;
    const int m = n < 2 ? 0 : n < 5 ? 1 : 2;
    mid = m;
    if (i == m)
        return applyVoiceVelo(v, m, false);
    const bool upper = i < m;
    const int d = upper ? m - i : i - m;
    int s = upper ? m : n - m - 1;

    // The amount of the table the stroke type uses.
    // Its switch and amount knobs: upper and lower strings.
    struct Table {
        long on, upper, lower;
    };
    long amount = v;
    const Table* table = nullptr;
    static constexpr Table kStrumTable {44, 46, 47};
    static constexpr Table kSlowTable {58, 59, 60};
    static constexpr Table kOwnTable {62, 63, 64};
    if (type == kStrum || type == kMuted)
        table = &kStrumTable;
    else if (type == kSlow)
        table = &kSlowTable;
    else if (type == kOwnAmounts)
        table = &kOwnTable;
    if (table) {
        if (Get(table->on) == 0)
            return applyVoiceVelo(v, i, false);
        amount = Get(upper ? table->upper : table->lower);
    }

    // The balance points (velocity, amount x 100), in velocity order; absent points lie
    // past the last velocity and never bracket one.
    struct Point {
        long x;
        long y;
    };
    std::array<Point, 3> points;
    int count = 0;
    points[count++] = {Get(45), amount * 100};
    const bool ownAmounts = type == kSlow || type == kOwnAmounts;
    if (Get(48) != 0 && !ownAmounts)
        points[count++] = {Get(49), amount * Get(upper ? 50 : 51)};
    if (Get(213) != 0)
        points[count++] = {Get(214), amount * Get(upper ? 215 : 216)};
    // In velocity order, equal velocities keeping their order (std::stable_sort would
    // take a buffer from the heap).
    for (int k = 1; k < count; ++k)
        for (int j = k; j > 0 && points[j - 1].x > points[j].x; --j)
            std::swap(points[j - 1], points[j]);
    long y = points[count - 1].y;
    if (v <= points[0].x) {
        y = points[0].y;
    } else {
        for (int k = 0; k + 1 < count; ++k) {
            const Point& a = points[k];
            const Point& b = points[k + 1];
            if (v > a.x && v <= b.x) {
                // Equal velocities keep the earlier point's amount.
                y = b.x == a.x ? a.y : a.y + (v - a.x) * (b.y - a.y) / (b.x - a.x);
                break;
            }
        }
    }

    // The step per string.
    long f;
    const bool muted = type == kMuted && Get(55) != 0;
    if (ownAmounts) {
        f = y / 100;
        s = upper ? 2 : 3;
    } else {
        const long upScale = Get(upper ? 53 : 54);
        const long muteScale = Get(upper ? 56 : 57);
        if (up && Get(52) != 0)
            f = muted ? y * upScale * muteScale / 1000000 : upScale * y / 10000;
        else
            f = muted ? muteScale * y / 10000 : y / 100;
    }
    if (Get(207) != 0) {
        // The farther strings step less when the chord has few of them.
        f = upper ? (Get(208) + (s - 1) * (100 - Get(208))) * f / 100
                  : (Get(209) + (s - 1) * (100 - Get(209)) / 2) * f / 100;
    } else {
        s = upper ? 2 : 3;
    }
    if (s <= 0)
        return applyVoiceVelo(v, i, false);
    return applyVoiceVelo(static_cast<int>(v + f * d / s), i, false);
}

int CGuitarKnobs::countTime(int a, int b, int c, int mode, bool e, bool f, bool g, bool h, IRandomSource* rng)
{
    int64_t t = 0;
    if (mode == 1) {
        t = Get(85);
    } else if (mode == 2) {
        t = Get(670);
    } else if (mode == 3) {
        t = Get(40);
    } else if (c != 0 && Get(38) != 0) {
        const long base = Get(25);
        const long slow = Get(39);
        const long at = Get(101);
        // The base time holds up to velocity knob 101; at 127 the slow time is reached.
        // With knob 101 at 127 there is no span to spread over: 127 is slow, below it base.
        if (at >= 127)
            t = c >= 127 ? slow : base;
        else
            t = base + (c - at) * (slow - base) / (127 - at);
        t = std::max<int64_t>(t, 0);
    } else if (Get(24) != 0) {
        t = Get(25);
    }

    if (b >= 3)
        t = Percent(t, Get(210) + (b - 3) * (100 - Get(210)) / 3);
    else if (b == 2)
        t = Percent(t, Get(211));
    if (e && Get(33) != 0)
        t = Percent(t, Get(34));
    if (f && Get(27) != 0)
        t = Percent(t, Get(28));
    if (Get(35) != 0 && c == 0 && a != 0) {
        const long iv = Get(37);
        const long aa = std::max<long>(a, iv);
        const long pc = iv >= 127 ? Get(36) : 100 + (aa - iv) * (Get(36) - 100) / (127 - iv);
        t = Percent(t, pc);
    }
    if (Get(1251) != 0 && Get(1280) != 0 && rng)
        humanize_stime(t, Get(1282), Get(1281), 1283, *rng);
    if (g)
        t = Percent(t, Get(30));
    if (h && Get(31) != 0)
        t = Percent(t, Get(32));
    return static_cast<int>(std::clamp<int64_t>(t, 0, 1 << 20));
}

bool CGuitarKnobs::humanize_stime(
    int64_t& t, long probability, long range, long displayKnob, IRandomSource& rng)
{
    if (rng.random_value(9999) < probability * Get(1252)) {
        const int x = rng.random_value(static_cast<int>(range));
        ShowValue(displayKnob, x);
        t = std::max<int64_t>(t + x, 0);
        return true;
    }
    ShowValue(displayKnob, 0);
    return false;
}
