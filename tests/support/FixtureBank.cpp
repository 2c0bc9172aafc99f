/*
 * Builds bank files as byte strings from plain description structs, and walks or patches such
 * strings afterwards. WriteBank first turns the description into a list of pending records,
 * handing out ids as it goes, and lays out sample payloads only once their file offsets are known.
 * The small Put helpers append to a growing string, so the order of calls is the file layout.
 * Chunk trees for parameters are built inside out, since each size word needs its finished body.
 * ParseBank reads only record headers and shares no state with the writer, so its result can be
 * compared with the layout WriteBank reports.
 */
#include "FixtureBank.h"

#include <stdexcept>

namespace kvtest {

namespace {

void PutU8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }

void PutU32(std::string& out, uint32_t v)
{
    // Low byte first whatever the host's byte order: 0x11223344 goes out as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutI32(std::string& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }

void PutShort(std::string& out, const std::string& s)
{
    // The length is stored in one byte, so a longer string would be written with a truncated
    // count. The throw comes before anything is appended.
    if (s.size() > 255)
        throw std::invalid_argument("short string over 255 bytes");
    PutU8(out, static_cast<uint8_t>(s.size()));
    out += s;
}

void PutParams(std::string& out, const std::string& p)
{
    PutU32(out, static_cast<uint32_t>(p.size()));
    out += p;
}

void PutEnvelope(std::string& out, const std::string& body)
{
    // No envelope is a single zero word. Otherwise the length appears twice and counts the second
    // copy as well as the body: a 10-byte body gives 14, 14, then the 10 bytes.
    if (body.empty()) {
        PutU32(out, 0);
        return;
    }
    uint32_t l = static_cast<uint32_t>(body.size() + 4);
    PutU32(out, l);
    PutU32(out, l);
    out += body;
}

std::string Chunk(const char (&id)[5], const std::string& body)
{
    std::string c;
    PutU32(c, FourCC(id));
    PutU32(c, static_cast<uint32_t>(body.size()));
    c += body;
    // Pads the chunk to an even length without counting the pad in the size word: a 3-byte body
    // says 3 but the whole chunk takes 12 bytes.
    if (body.size() & 1)
        c.push_back('\0');
    return c;
}

// The type word belongs to the body, so a list without children still has size 4. Children must be
// finished chunks, already padded by Chunk.
std::string List(const char (&id)[5], const char (&type)[5], const std::vector<std::string>& children)
{
    std::string body;
    PutU32(body, FourCC(type));
    for (const std::string& child : children)
        body += child;
    return Chunk(id, body);
}

std::string ItemU32(const char (&id)[5], uint32_t value)
{
    std::string body;
    PutU32(body, value);
    return Chunk(id, body);
}

// Masks off the float flag in bit 31 before dividing: 0x80000020 with 2 channels gives 32 / 8 * 2
// = 8. A format under 8 bits gives 0, which frames() has to guard against.
uint32_t BytesPerFrame(uint32_t format, uint32_t channels) { return (format & 0x7FFFFFFF) / 8 * channels; }

// What both sample record forms hold between the name(s) and the wave: the format words,
// the envelope and the loops.
void PutSampleFormat(std::string& out, const FixSample& s)
{
    for (uint32_t v : {s.rate, s.format, s.channels, s.frames(), s.rootKey, static_cast<uint32_t>(s.fineTune),
                       static_cast<uint32_t>(s.gain)})
        PutU32(out, v);
    PutEnvelope(out, s.envelope);
    PutU32(out, static_cast<uint32_t>(s.loops.size()));
    for (const FixLoop& l : s.loops)
        for (uint32_t v : {l.identifier, l.start, l.end, l.playCount})
            PutU32(out, v);
}

// A record's 14-byte header: flags (none), type, id, parent and payload length.
void PutRecordHeader(std::string& out, uint8_t type, uint32_t id, uint32_t parent, uint32_t length)
{
    PutU8(out, 0);
    PutU8(out, type);
    PutU32(out, id);
    PutU32(out, parent);
    PutU32(out, length);
}

} // namespace

uint32_t FixSample::frames() const
{
    uint32_t bpf = BytesPerFrame(format, channels);
    // Leftover bytes that don't fill a whole frame are not counted. The count comes from wave,
    // never from storedWave, so compression doesn't change it.
    return bpf ? static_cast<uint32_t>(wave.size() / bpf) : 0;
}

std::string WriteBank(const FixBankFile& bank, std::vector<FixRecord>* records)
{
    // Picks the sample payload form only; any tag other than this one gets the installed form.
    const bool source = bank.tag == FourCC("WVDB");
    struct Pending {
        uint8_t type;
        uint32_t id, parent;
        std::string payload; // installed samples are laid out once their offset is known
        const FixSample* sample = nullptr;
    };
    std::vector<Pending> pending;
    uint32_t nextId = 1;

    // Ids of samples are needed by the layers that precede them.
    uint32_t sampleBase = 2;
    // Starts at 2 because the info record takes id 1, then counts one id per bank, program, region
    // and layer. One of each gives 6: info 1, bank 2, program 3, region 4, layer 5, first sample
    // 6.
    for (const FixBank& b : bank.banks) {
        ++sampleBase;
        for (const FixProgram& p : b.programs) {
            ++sampleBase;
            for (const FixRegion& r : p.regions)
                sampleBase += 1 + static_cast<uint32_t>(r.layers.size());
        }
    }

    {
        std::string info;
        PutShort(info, bank.infoName);
        PutShort(info, bank.description);
        PutU32(info, bank.rate);
        PutU32(info, bank.reduced);
        PutU32(info, bank.v3);
        PutU32(info, bank.v4);
        PutParams(info, bank.infoParams);
        // 0xFFFFFFFF as parent marks a record that hangs under no other; only programs, regions
        // and layers name a real parent.
        pending.push_back({0, nextId++, 0xFFFFFFFF, info});
    }
    for (const FixBank& b : bank.banks) {
        std::string pb;
        PutShort(pb, b.name);
        PutU32(pb, b.number);
        PutU32(pb, b.flag);
        PutParams(pb, "");
        uint32_t bankId = nextId++;
        pending.push_back({17, bankId, 0xFFFFFFFF, pb});
        for (const FixProgram& p : b.programs) {
            std::string pp;
            PutShort(pp, p.name);
            PutU32(pp, p.number);
            PutU32(pp, p.flag);
            PutU32(pp, p.third);
            std::string tree;
            if (p.withTree)
                tree = List("ZVDF", "LPRD",
                            {List("LIST", "PRDT", {ItemU32("PIDT", static_cast<uint32_t>(p.detune)),
                                                   ItemU32("PILO", static_cast<uint32_t>(p.layout))})});
            PutParams(pp, tree);
            uint32_t programId = nextId++;
            pending.push_back({18, programId, bankId, pp});
            for (const FixRegion& r : p.regions) {
                std::string pr;
                PutShort(pr, r.name);
                PutI32(pr, r.lowKey);
                PutI32(pr, r.highKey);
                PutI32(pr, r.lowVelocity);
                PutI32(pr, r.highVelocity);
                PutParams(pr, r.params);
                uint32_t regionId = nextId++;
                pending.push_back({19, regionId, programId, pr});
                for (const FixLayer& l : r.layers) {
                    std::string pl;
                    PutI32(pl, l.gain);
                    PutU32(pl, l.pan);
                    PutU32(pl, l.flags);
                    PutU32(pl, l.timeMs);
                    PutEnvelope(pl, l.envelope);
                    // An explicit id wins, then a negative index gives an id far above those
                    // handed out here. Otherwise the index is added to the first sample's id, so
                    // it must be below the number of samples.
                    uint32_t sid = l.sampleId ? l.sampleId
                                   : l.sample < 0 ? 0x7FFFFFF0u
                                                  : sampleBase + static_cast<uint32_t>(l.sample);
                    PutU32(pl, sid);
                    PutParams(pl, l.params);
                    pending.push_back({20, nextId++, regionId, pl});
                }
            }
        }
    }
    // Checks that the count made in advance matches the ids really used. A new record kind placed
    // before the samples must be added to both loops.
    if (nextId != sampleBase)
        throw std::logic_error("sample id arithmetic");
    // Keeps a pointer into bank.samples, and the payload stays empty until the offset loop below
    // fills it.
    for (const FixSample& s : bank.samples)
        pending.push_back({21, nextId++, 0xFFFFFFFF, "", &s});
    for (const FixPreset& p : bank.presets) {
        std::string pp;
        PutShort(pp, p.name);
        PutU32(pp, p.number);
        PutParams(pp, p.tree);
        pending.push_back({16, nextId++, 0xFFFFFFFF, pp});
    }

    std::string out;
    PutU32(out, bank.tag);
    for (uint32_t w : bank.identity)
        PutU32(out, w);

    std::vector<FixRecord> layout;
    auto installedPayload = [](const FixSample& s, size_t payloadStart) {
        std::string p;
        PutShort(p, s.name);
        PutSampleFormat(p, s);
        PutU32(p, static_cast<uint32_t>(s.wave.size()));
        size_t pos = payloadStart + p.size();
        // Between 1 and 512 bytes, so an already aligned position still gets a full 512. Together
        // with the pos % 512 bytes after the wave the padding is always 512: at file position 700
        // it is 324 before, the wave at 1024, and 188 after.
        size_t before = 512 - pos % 512;
        p.append(before, '\0');
        p += s.wave;
        p.append(pos % 512, '\0');
        PutParams(p, s.params);
        return p;
    };
    auto sourcePayload = [](const FixSample& s) {
        std::string p;
        PutShort(p, s.name);
        PutShort(p, s.externalFile);
        PutSampleFormat(p, s);
        // An empty storedWave means the wave is written as it is, and the two size words that
        // follow are then equal.
        const std::string& stored = s.storedWave.empty() ? s.wave : s.storedWave;
        PutU32(p, static_cast<uint32_t>(stored.size()));
        PutU32(p, static_cast<uint32_t>(s.wave.size()));
        p += stored;
        PutParams(p, s.params);
        return p;
    };

    // The index's length is known up front, so installed samples can be aligned.
    size_t indexBytes = bank.quickLoadIndex ? 14 + (pending.size() + 1) * 16 : 0;
    size_t offset = 20 + indexBytes;
    // Payloads must be built in file order, because each offset depends on the lengths of all
    // records before it.
    for (Pending& r : pending) {
        if (r.sample)
            r.payload = source ? sourcePayload(*r.sample) : installedPayload(*r.sample, offset + 14);
        layout.push_back({0, r.type, r.id, r.parent, static_cast<uint32_t>(offset),
                          static_cast<uint32_t>(r.payload.size())});
        offset += 14 + r.payload.size();
    }

    if (bank.quickLoadIndex) {
        uint32_t indexId = nextId;
        uint32_t length = static_cast<uint32_t>((pending.size() + 1) * 16);
        PutRecordHeader(out, 254, indexId, 0xFFFFFFFF, length);
        for (uint32_t v : {254u, indexId, 0xFFFFFFFFu, length})
            PutU32(out, v);
        for (const FixRecord& r : layout)
            for (uint32_t v : {uint32_t(r.type), r.id, r.parent, r.length})
                PutU32(out, v);
        // Inserted only after the entries are written, since the index has already written its own
        // entry and would otherwise be listed twice.
        layout.insert(layout.begin(), FixRecord{0, 254, indexId, 0xFFFFFFFF, 20, length});
    }
    for (const Pending& r : pending) {
        PutRecordHeader(out, r.type, r.id, r.parent, static_cast<uint32_t>(r.payload.size()));
        out += r.payload;
    }
    if (records)
        *records = layout;
    return out;
}

std::string MinimalSamplerPreset(uint32_t bankNumber, uint32_t programNumber, uint32_t play, uint32_t midiChannel)
{
    // Ids must be exactly four characters to bind to the char[5] parameters, hence the trailing
    // space in "chn ".
    return List("ZVDF", "lspt",
                {List("LIST", "lchn",
                      {List("LIST", "chn ",
                            {List("LIST", "chop", {ItemU32("cohm", 0)}),
                             List("LIST", "chpr", {ItemU32("cich", midiChannel)}),
                             List("LIST", "chpg",
                                  {ItemU32("bnum", bankNumber), ItemU32("pnum", programNumber),
                                   ItemU32("play", play)})})}),
                 List("LIST", "bpti", {})});
}

std::string RegionStringParams(uint32_t string, uint32_t rif1, uint32_t rif2)
{
    return List("ZVDF", "LWVD",
                {List("LIST", "WVDT", {ItemU32("RIST", string), ItemU32("RIF1", rif1), ItemU32("RIF2", rif2)})});
}

FixBankFile MinimalBank(uint32_t frames, int16_t value)
{
    FixBankFile f;
    FixSample s;
    s.wave.reserve(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        // Low byte first, through uint16_t so that negative values split cleanly: -2 becomes FE
        // FF.
        s.wave.push_back(static_cast<char>(static_cast<uint16_t>(value) & 0xFF));
        s.wave.push_back(static_cast<char>(static_cast<uint16_t>(value) >> 8));
    }
    f.samples.push_back(s);
    FixRegion region;
    // A default layer points at sample index 0, the one pushed above.
    region.layers.push_back(FixLayer{});
    FixProgram program;
    program.regions.push_back(region);
    FixBank b;
    b.programs.push_back(program);
    f.banks.push_back(b);
    f.presets.push_back(FixPreset{"Test", 0, MinimalSamplerPreset()});
    return f;
}

uint32_t PeekU32(const std::string& bytes, size_t offset)
{
    uint32_t v = 0;
    // Going through uint8_t keeps bytes of 0x80 and up from sign-extending into the higher bits.
    // at() throws when the word runs past the end.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<uint8_t>(bytes.at(offset + i))) << (8 * i);
    return v;
}

std::vector<FixRecord> ParseBank(const std::string& bytes)
{
    std::vector<FixRecord> out;
    size_t pos = 20;
    while (pos + 14 <= bytes.size()) {
        FixRecord r;
        r.flags = static_cast<uint8_t>(bytes[pos]);
        r.type = static_cast<uint8_t>(bytes[pos + 1]);
        r.id = PeekU32(bytes, pos + 2);
        r.parent = PeekU32(bytes, pos + 6);
        r.length = PeekU32(bytes, pos + 10);
        r.headerOffset = static_cast<uint32_t>(pos);
        // A record with a truncated payload is dropped and ends the walk, so PayloadOf can return
        // the full length for every record kept.
        if (pos + 14 + r.length > bytes.size())
            break;
        out.push_back(r);
        pos += 14 + r.length;
    }
    return out;
}

std::string PayloadOf(const std::string& bytes, const FixRecord& record)
{
    return bytes.substr(record.headerOffset + 14, record.length);
}

// Overwrites in place and never grows the string. A word that straddles the end throws after its
// leading bytes are already changed.
void PokeU32(std::string& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PokeU8(std::string& bytes, size_t offset, uint8_t value) { bytes.at(offset) = static_cast<char>(value); }

} // namespace kvtest
