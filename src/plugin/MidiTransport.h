#pragma once
// The host's transport as the plug-in asks for it by the name
// "Zorvanta::MidiTransportNotifier", and the listener the plug-in registers with it. The
// slot orders are shared with implementers in other deliverables: never reorder.

namespace Zorvanta {

// Told of the host transport's moves; positions are ticks of the host's MidiContext.
// Called on the host's audio thread: implementations must not block [audio].
class MidiTransportListener {
public:
    // 0
    virtual void OnStart(long position) = 0;
    // 1
    virtual void OnStop(long position) = 0;
    // 2
    virtual void OnLoop(long from, long to) = 0;
    // 3
    virtual void OnPosition(long position) = 0;

protected:
    ~MidiTransportListener() = default;
};

class MidiTransportNotifier {
public:
    // 0 [control] Listeners are not owned; the same one may be added twice.
    virtual void AddListener(MidiTransportListener* listener) = 0;
    // 1 [control] Removes the last entry equal to listener; nothing when absent.
    virtual void RemoveListener(MidiTransportListener* listener) = 0;
    // 2, 3 [audio] Integer queries whose meaning is the host's; the plug-in reads
    // neither.
    virtual int IntegerQuery2() = 0;
    virtual int IntegerQuery3() = 0;
    // 4 [audio] The transport's position in sample frames.
    virtual double PositionInFrames() = 0;
    // 5 [audio] The transport's position in quarter notes.
    virtual double PositionInQuarters() = 0;
    // 6, 7 [audio] Further positions whose meaning is the host's; unread.
    virtual double DoubleQuery6() = 0;
    virtual double DoubleQuery7() = 0;

protected:
    ~MidiTransportNotifier() = default;
};

} // namespace Zorvanta
