/*
 * The writing half composes byte strings from the bottom up: number encoders feed chunks, and
 * Track gathers events in a body that chunk() wraps, so a file is a Header followed by track
 * chunks. It checks nothing, which lets fixtures be wrong on purpose. Parse goes the other way,
 * moving one position through the bytes from header to chunks to events, and stops at the first
 * fault.
 */
#pragma once
// A tiny Standard MIDI File writer and a strict reader, written for the tests from the
// file format alone and sharing nothing with the code under test: the writer makes
// fixtures (running status, unknown chunks, damage) and the reader checks that what we
// write is a valid file.

#include <cstdint>
#include <string>
#include <vector>

namespace smfkit {

// ---- Writing

inline void PutBE(std::string& s, uint32_t v, int bytes)
{
    // The top byte goes first, and bits above the width are dropped: 500 in two bytes is 01 F4.
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Built from the last byte back: the low seven bits end the number with the top bit clear, and
// each higher group goes in front with it set. 200 becomes 81 48, and 0 is still one byte. Values
// above 0x0FFFFFFF take five bytes, which Parse refuses.
inline std::string Vlq(uint32_t v)
{
    std::string out(1, static_cast<char>(v & 0x7F));
    while (v >>= 7)
        out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
}

inline std::string Chunk(const std::string& id, const std::string& body)
{
    std::string s = id;
    PutBE(s, static_cast<uint32_t>(body.size()), 4);
    return s + body;
}

// `length` is only the size claimed; the body stays six bytes, so another value gives a damaged
// header.
inline std::string Header(int format, int ntracks, int division, uint32_t length = 6)
{
    std::string body;
    PutBE(body, static_cast<uint32_t>(format), 2);
    PutBE(body, static_cast<uint32_t>(ntracks), 2);
    PutBE(body, static_cast<uint32_t>(division), 2);
    std::string s = "MThd";
    PutBE(s, length, 4);
    return s + body;
}

// Events of one track body, each with its delta.
class Track {
public:
    // Bytes go in as given, so leaving out the status writes running status: raw(10, {60, 0})
    // after an on() is a second note-on message.
    Track& raw(uint32_t delta, std::initializer_list<int> bytes)
    {
        body += Vlq(delta);
        for (int b : bytes)
            body.push_back(static_cast<char>(b));
        return *this;
    }
    // Channels count from 0 to 15; higher bits would spill into the status half of the byte.
    Track& on(uint32_t delta, int ch, int key, int vel) { return raw(delta, {0x90 | ch, key, vel}); }
    Track& off(uint32_t delta, int ch, int key, int vel = 64) { return raw(delta, {0x80 | ch, key, vel}); }
    Track& meta(uint32_t delta, int type, const std::string& data)
    {
        body += Vlq(delta);
        body.push_back(static_cast<char>(0xFF));
        body.push_back(static_cast<char>(type));
        body += Vlq(static_cast<uint32_t>(data.size()));
        body += data;
        return *this;
    }
    // Microseconds per quarter note in three bytes: 500000, or 120 beats a minute, is 07 A1 20.
    Track& tempo(uint32_t delta, uint32_t micros)
    {
        std::string d;
        PutBE(d, micros, 3);
        return meta(delta, 0x51, d);
    }
    // The denominator is given as a power of two, so 6/8 is meter(0, 6, 3).
    Track& meter(uint32_t delta, int numerator, int power)
    {
        return meta(delta, 0x58, std::string {char(numerator), char(power), 24, 8});
    }
    // No closing 0xF7 is added; `data` must carry it where one is wanted.
    Track& sysex(uint32_t delta, const std::string& data)
    {
        body += Vlq(delta);
        body.push_back(static_cast<char>(0xF0));
        body += Vlq(static_cast<uint32_t>(data.size()));
        body += data;
        return *this;
    }
    // chunk() does not add this event, so call it last on a track that Parse should accept.
    Track& end(uint32_t delta = 0) { return meta(delta, 0x2F, ""); }
    std::string chunk() const { return Chunk("MTrk", body); }

    std::string body;
};

// ---- Strict reading

struct Event {
    uint64_t tick = 0; // absolute
    uint32_t delta = 0;
    int status = 0; // 0xFF for meta events
    int metaType = -1;
    std::vector<uint8_t> data;
};

// Parse appends to `tracks` without clearing it, so hand it a fresh File. After an error, the
// header fields and tracks already read stay filled in.
struct File {
    int format = 0;
    int ntracks = 0;
    int division = 0;
    std::vector<std::vector<Event>> tracks;
};

// Parses a whole file; returns an empty text on success, else what is wrong. Requires
// exactly the declared tracks, each ending with an end-of-track event at its chunk's
// end, minimal-length deltas of at most four bytes, and no bytes after the last chunk.
inline std::string Parse(const std::string& bytes, File& file)
{
    size_t p = 0;
    // Through unsigned bytes, since a signed char would make the comparisons with 0x80 fail.
    // Callers check the range first.
    auto u = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    auto be = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | u(at + i);
        return v;
    };
    if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0 || be(4, 4) != 6)
        return "bad header";
    file.format = static_cast<int>(be(8, 2));
    file.ntracks = static_cast<int>(be(10, 2));
    file.division = static_cast<int>(be(12, 2));
    p = 14;
    while (p < bytes.size()) {
        if (bytes.size() - p < 8)
            return "short chunk header";
        const std::string id = bytes.substr(p, 4);
        const uint32_t len = be(p + 4, 4);
        p += 8;
        // `p` never passes the end here, so the subtraction cannot wrap.
        if (bytes.size() - p < len)
            return "chunk past the end";
        // Other chunks are skipped by their length and do not count towards the declared tracks.
        if (id != "MTrk") {
            p += len;
            continue;
        }
        const size_t end = p + len;
        std::vector<Event> events;
        uint64_t tick = 0;
        // 0 means there is no status to reuse; each track starts that way.
        int running = 0;
        bool ended = false;
        while (p < end) {
            if (ended)
                return "bytes after end of track";
            uint32_t delta = 0;
            int n = 0;
            for (;;) {
                if (p >= end || n == 4)
                    return "bad delta";
                const uint8_t b = u(p++);
                // A leading 0x80 adds only zero bits: 80 05 would be a longer way to write 05.
                if (n == 0 && b == 0x80)
                    return "delta not minimal";
                delta = delta << 7 | (b & 0x7F);
                ++n;
                if (!(b & 0x80))
                    break;
            }
            tick += delta;
            Event e;
            e.tick = tick;
            e.delta = delta;
            if (p >= end)
                return "missing event";
            int status = u(p);
            // A data byte here is not consumed, so the loop below reads it again as the event's
            // first data byte.
            if (status < 0x80) {
                if (running == 0)
                    return "data byte without status";
                status = running;
            } else {
                ++p;
            }
            e.status = status;
            if (status < 0xF0) {
                running = status;
                // Program change and channel pressure carry one data byte, other channel messages
                // two.
                const int count = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
                for (int i = 0; i < count; ++i) {
                    if (p >= end || u(p) >= 0x80)
                        return "bad data byte";
                    e.data.push_back(u(p++));
                }
            } else if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                // Meta and sysex events cancel running status, so the next channel event needs its
                // own.
                running = 0;
                if (status == 0xFF) {
                    if (p >= end)
                        return "missing meta type";
                    e.metaType = u(p++);
                }
                uint32_t n2 = 0;
                for (int i = 0;; ++i) {
                    if (p >= end || i == 4)
                        return "bad length";
                    const uint8_t b = u(p++);
                    n2 = n2 << 7 | (b & 0x7F);
                    if (!(b & 0x80))
                        break;
                }
                if (end - p < n2)
                    return "data past the chunk";
                e.data.assign(
                    bytes.begin() + static_cast<long>(p), bytes.begin() + static_cast<long>(p + n2));
                p += n2;
                // The loop ends here if the chunk does; one more byte is reported at its top.
                if (e.metaType == 0x2F)
                    ended = true;
            } else {
                return "unexpected status";
            }
            events.push_back(e);
        }
        if (!ended)
            return "no end of track";
        file.tracks.push_back(std::move(events));
    }
    if (static_cast<int>(file.tracks.size()) != file.ntracks)
        return "track count differs from header";
    return "";
}

} // namespace smfkit
