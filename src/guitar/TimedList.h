#pragma once
// Timed lists: a fixed array of records that is at the same time a list sorted by due
// time. The performance engine keeps its keys, played voices, echo voices, key glissandi
// and tremolos this way, so that the timer finds what falls due by walking from the head
// and nothing is ever allocated. A record carries its own links (next, prev: indexes, -1
// none) and its due time (listTime, host milliseconds, 64-bit).
//
// Insertion keeps time order: a record due at the same time as the tail goes after the
// tail; one due at the same time as an earlier record goes before that record.
//
// Thread roles: [audio] (or under the engine lock); a list belongs to its engine.
#include <cstdint>

// Results of the list operations: misuse is reported and changes nothing.
enum TLErrT : int {
    TL_OK = 0,
    TL_LISTED = 1, // already in the list
    TL_NOT_LISTED = 2,
};

// Voice-list states.
enum TLStateT : int32_t {
    TL_IDLE = 0, // nothing pending
    TL_ON_PENDING = 1, // note-on pending
    TL_OFF_PENDING = 2, // note-off pending
};

template<class Rec, int N> struct TimedList {
    static constexpr int kSize = N;
    int32_t head = -1;
    int32_t tail = -1;
    Rec rec[N];

    Rec& operator[](int i) { return rec[i]; }
    const Rec& operator[](int i) const { return rec[i]; }
    bool empty() const { return head == -1; }
};

template<class Rec, int N> bool TLInList(const TimedList<Rec, N>& list, int i)
{
    const Rec& r = list.rec[i];
    return r.next != -1 || r.prev != -1 || list.head == i;
}

template<class Rec, int N> TLErrT TLInsert(TimedList<Rec, N>& list, int i, int64_t t)
{
    if (TLInList(list, i))
        return TL_LISTED;
    Rec& r = list.rec[i];
    r.listTime = t;
    int32_t before = -1; // the record i goes in front of; -1: at the end
    if (list.tail == -1 || list.rec[list.tail].listTime > t) {
        before = list.head;
        while (before != -1 && list.rec[before].listTime < t)
            before = list.rec[before].next;
    }
    const int32_t after = before == -1 ? list.tail : list.rec[before].prev;
    r.prev = after;
    r.next = before;
    if (after == -1)
        list.head = i;
    else
        list.rec[after].next = i;
    if (before == -1)
        list.tail = i;
    else
        list.rec[before].prev = i;
    return TL_OK;
}

// Voice lists: the record becomes a pending note-on whose automatic note-off follows
// after d milliseconds (-1: none).
template<class Rec, int N> TLErrT TLInsert(TimedList<Rec, N>& list, int i, int64_t t, int64_t d)
{
    if (TLInList(list, i))
        return TL_LISTED;
    list.rec[i].state = TL_ON_PENDING;
    list.rec[i].duration = d;
    return TLInsert(list, i, t);
}

template<class Rec, int N> TLErrT TLRemove(TimedList<Rec, N>& list, int i)
{
    if (!TLInList(list, i))
        return TL_NOT_LISTED;
    Rec& r = list.rec[i];
    if (r.prev == -1)
        list.head = r.next;
    else
        list.rec[r.prev].next = r.next;
    if (r.next == -1)
        list.tail = r.prev;
    else
        list.rec[r.next].prev = r.prev;
    r.next = -1;
    r.prev = -1;
    return TL_OK;
}

// True unless the record's note-on is still pending.
template<class Rec, int N> bool TLSentOn(const TimedList<Rec, N>& list, int i)
{
    return !(TLInList(list, i) && list.rec[i].state == TL_ON_PENDING);
}

// After a voice's note-on went out: relisted at note-on time plus its duration with its
// note-off pending, or unlisted with nothing pending when it has no duration.
template<class Rec, int N> TLErrT TLRemoveInsert(TimedList<Rec, N>& list, int i)
{
    if (TLRemove(list, i) != TL_OK)
        return TL_NOT_LISTED;
    Rec& r = list.rec[i];
    if (r.state == TL_ON_PENDING && r.duration != -1) {
        r.state = TL_OFF_PENDING;
        return TLInsert(list, i, r.listTime + r.duration);
    }
    r.state = TL_IDLE;
    return TL_OK;
}
