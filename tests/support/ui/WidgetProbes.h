#pragma once
// Listeners and helpers the widget tests share: notify and range-control listeners that
// log what they are told (each equal only to itself), and the recorded bitmap pieces of a
// paint.

#include "ui/Button.h"
#include "ui/RangeControl.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/ViewDelegates.h"

#include <ostream>
#include <string>
#include <vector>

namespace kvtest {

using EventLog = std::vector<std::string>;

class LoggingNotifyListener : public Zorvanta::Object_<Zorvanta::NotifyListener> {
public:
    LoggingNotifyListener(std::string name, EventLog* log) : mName(std::move(name)), mLog(log) {}
    bool equals_to(const Zorvanta::AbstractDelegate& other) const override
    {
        return static_cast<const Zorvanta::AbstractDelegate*>(this) == &other;
    }
    void BeginNotify(Zorvanta::Pane*) override { mLog->push_back(mName + " begin"); }
    void EndNotify(Zorvanta::Pane*) override { mLog->push_back(mName + " end"); }

private:
    std::string mName;
    EventLog* mLog;
};

class LoggingRangeListener : public Zorvanta::Object_<Zorvanta::RangeControlListener> {
public:
    LoggingRangeListener(std::string name, EventLog* log) : mName(std::move(name)), mLog(log) {}
    bool equals_to(const Zorvanta::AbstractDelegate& other) const override
    {
        return static_cast<const Zorvanta::AbstractDelegate*>(this) == &other;
    }
    void BeginNotify(Zorvanta::RangeControl*) override { mLog->push_back(mName + " begin"); }
    void Notify(Zorvanta::RangeControl* c) override
    {
        mLog->push_back(mName + " notify " + std::to_string(c->GetValue()));
    }
    void EndNotify(Zorvanta::RangeControl*) override { mLog->push_back(mName + " end"); }

private:
    std::string mName;
    EventLog* mLog;
};

// One blit of a paint: the part of the image and where it went (root coordinates).
struct Blit {
    Zorvanta::Rect source;
    Zorvanta::Rect destination;
    friend bool operator==(const Blit&, const Blit&) = default;
};

inline std::vector<Blit> Blits(const RecordingGraphicsContext& gc, Zorvanta::Bitmap* of = nullptr)
{
    std::vector<Blit> out;
    for (const DrawCall& c : gc.Of(DrawCall::kBitmap)) {
        if (!of || c.bitmap == of)
            out.push_back({c.source, c.rect});
    }
    return out;
}

inline std::ostream& operator<<(std::ostream& os, const Blit& b)
{
    return os << "[src " << b.source.x << "," << b.source.y << " " << b.source.width << "x" << b.source.height
              << " -> " << b.destination.x << "," << b.destination.y << " " << b.destination.width << "x"
              << b.destination.height << "]";
}

} // namespace kvtest
