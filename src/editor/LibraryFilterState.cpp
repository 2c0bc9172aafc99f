/*
 * Converts the filter state to item text and back, supplies combo texts and tempo ranges, and
 * rewrites pattern addresses. State_t::serialize() and load() both walk the kFields table, so a
 * keyword and the member behind it are tied together in one place. Text is cut at the raw '<', '>'
 * and ':' first and decoded afterwards, which is why values must be escaped before they are
 * joined. Tree rows take their own path: treeItem() builds them, load() gathers them still
 * escaped, and treeRows() decodes them. serialize() yields nothing until load() has set valid.
 */
#include "editor/LibraryFilterState.h"

#include "chords/ChordName.h"
#include "editor/CheckedChordReader.h"

#include <charconv>
#include <limits>

namespace LooperControllerTools {

using Zorvanta::String;

String addPathSentinel(const String& path)
{
    // back() on an empty view is undefined, so the empty path must leave before the last character
    // is read.
    if (path.IsEmpty())
        return path;
    const char last = path.View().back();
    if (last == '/' || last == '\\')
        return path;
    String out = path;
    out += '\\';
    return out;
}

void normalizePatternStyleAndName(String& style, String& name)
{
    // The separator keeps the last folder and the name apart: "Jazz" and "B1.mid" join as
    // "Jazz\B1.mid", not "JazzB1.mid".
    std::string full(addPathSentinel(style).View());
    full += name.View();
    static const std::string kLibrary = "Pattern Library";
    // A hit counts only when a separator follows it. In "Pattern Library 2/Pattern Library/Rock/"
    // the first hit is followed by a space, so the search goes on and the text is cut at the
    // second.
    for (size_t at = full.find(kLibrary); at != std::string::npos; at = full.find(kLibrary, at + 1)) {
        const size_t after = at + kLibrary.size();
        if (after < full.size() && (full[after] == '/' || full[after] == '\\')) {
            full.erase(0, at);
            break;
        }
    }
    std::vector<std::string> pieces;
    size_t start = 0;
    // start may equal full.size() after a trailing separator; substr() then gives an empty piece.
    // Empty pieces are dropped, so doubled, leading and trailing separators vanish.
    while (start <= full.size()) {
        const size_t end = full.find_first_of("/\\", start);
        const std::string piece
            = full.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty())
            pieces.push_back(piece);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (pieces.empty()) {
        style = String();
        return;
    }
    // The last piece is the file name and the rest become folders. Style "D:/Pattern Library/Jazz"
    // with name "Swing/B1.mid" ends as "Pattern Library\Jazz\Swing\" and "B1.mid"; passing that
    // result in again changes nothing.
    std::string folders;
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        folders += pieces[i] + "\\";
    style = String(folders.c_str());
    name = String(pieces.back().c_str());
}

} // namespace LooperControllerTools

namespace LibraryFilter::GUI {

namespace {
constexpr const char* kTempoTexts[ComboHelper::kTempoEntries]
    = {"50 - 90", "90 - 120", "120 - 150", "150 - 180", "180 - 220", "220 - 300"};
// Row n must stay in step with kTempoTexts[n]: the user sees the text while values() hands out
// these numbers. Neighbouring rows share their border value, 90 for instance.
constexpr int kTempoRanges[ComboHelper::kTempoEntries][2]
    = {{50, 90}, {90, 120}, {120, 150}, {150, 180}, {180, 220}, {220, 300}};
} // namespace

void ComboHelper::clear()
{
    for (auto& list : mEntries)
        list.clear();
}

void ComboHelper::add(int id, const std::string& text)
{
    if (id >= 0 && id < kCount)
        mEntries[static_cast<size_t>(id)].push_back(text);
}

void ComboHelper::values(int id, int i, int& low, int& high)
{
    if (id != kTempo)
        return;
    // Entry 0 is the label, so the tables are read at i - 1: entry 2 gives row 1, which is 90 to
    // 120. Other indexes, negative ones included, get the wide range.
    if (i >= 1 && i <= kTempoEntries) {
        low = kTempoRanges[i - 1][0];
        high = kTempoRanges[i - 1][1];
    } else {
        low = -1;
        high = 1000;
    }
}

const char* ComboHelper::tempoText(int i)
{
    return i >= 1 && i <= kTempoEntries ? kTempoTexts[i - 1] : "";
}

std::string ComboHelper::comboString(int id, int i) const
{
    // Tempo texts come from the fixed table, so entries added for kTempo do not show up here;
    // label() still reads the first of them.
    if (id == kTempo)
        return i == 0 ? "- any -" : tempoText(i);
    if (id < 0 || id >= kCount || i < 0)
        return {};
    const auto& list = mEntries[static_cast<size_t>(id)];
    return static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : std::string();
}

} // namespace LibraryFilter::GUI

namespace Zorvanta {

namespace {

// The fields of the text, in the order they are written.
struct Field {
    // kind decides which member pointer is set: text for kString, flag for kBool, neither for
    // kChord and kEnd. Check kind before following a pointer.
    serializable_t field;
    std::string State_t::*text;
    bool State_t::*flag;
};

// Row order is the order of the written text, and the names are the keywords load() looks for, so
// renaming one makes stored texts lose that field.
const Field kFields[] = {
    {{"s_on", serializable_t::kBool, false}, nullptr, &State_t::on},
    {{"s_Style", serializable_t::kString, true}, &State_t::s_Style, nullptr},
    {{"s_Meter", serializable_t::kString, true}, &State_t::s_Meter, nullptr},
    {{"s_Note", serializable_t::kString, true}, &State_t::s_Note, nullptr},
    {{"s_Play", serializable_t::kString, true}, &State_t::s_Play, nullptr},
    {{"s_Tempo", serializable_t::kString, true}, &State_t::s_Tempo, nullptr},
    {{"s_PS", serializable_t::kString, true}, &State_t::s_PS, nullptr},
    {{"s_PP", serializable_t::kString, true}, &State_t::s_PP, nullptr},
    {{"kord", serializable_t::kChord, false}, nullptr, nullptr},
    {{nullptr, serializable_t::kEnd, false}, nullptr, nullptr},
};

// Empty parts are kept and the result holds at least one part, even for empty text. Callers rely
// on this when they read parts[0] and compare the part count.
std::vector<std::string> Split(const std::string& text, char at)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(at, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// A whole decimal integer (an optional '-' and digits) within [low, high].
bool ParseInt(const std::string& text, int low, int high, int& out)
{
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (text.empty() || *first == '+')
        return false;
    const auto result = std::from_chars(first, last, value);
    // Checking ptr against last refuses trailing characters such as "12x", and ec reports
    // overflow. out is written only on success, so callers keep their earlier value otherwise.
    if (result.ec != std::errc() || result.ptr != last || value < low || value > high)
        return false;
    out = value;
    return true;
}

std::string Item(const std::string& name, const std::string& value)
{
    return "<" + name + ":" + value + ">";
}

} // namespace

std::string EscapeStateValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        // The escape sign must itself be escaped, or a value that literally holds "%3A" would come
        // back as ':'.
        case '%':
            out += "%25";
            break;
        case '<':
            out += "%3C";
            break;
        case '>':
            out += "%3E";
            break;
        case ':':
            out += "%3A";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Decodes in a single pass and does not look again at what it produced: "%253A" gives '%' from the
// first three characters, then copies "3A", ending as "%3A". Codes match in upper case only; an
// unknown one is copied as it stands.
std::string UnescapeStateValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            const std::string code = value.substr(i + 1, 2);
            const char decoded = code == "25" ? '%'
                : code == "3C"                ? '<'
                : code == "3E"                ? '>'
                : code == "3A"                ? ':'
                                              : 0;
            if (decoded) {
                out += decoded;
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

bool IsStorableFavoriteChord(const Kord& chord)
{
    return chord.isRegularKord() && checkedchord::KordSound(chord);
}

std::string State_t::serialize() const
{
    if (!valid)
        return {};
    std::string out;
    for (const Field& f : kFields) {
        if (f.field.kind == serializable_t::kBool)
            out += Item(f.field.name, this->*f.flag ? "1" : "0");
        else if (f.field.kind == serializable_t::kString) {
            const std::string& value = this->*f.text;
            if (!value.empty() || !f.field.optional)
                out += Item(f.field.name, EscapeStateValue(value));
        } else if (f.field.kind == serializable_t::kChord) {
            // Fret and empty chords have no form in these items; they are not saved.
            for (const Kord& k : favChords) {
                if (!IsStorableFavoriteChord(k))
                    continue;
                // The order root, type, bass, position, sign is what load() expects in v[0] to
                // v[4]; change both together.
                out += Item(f.field.name,
                    std::to_string(k.root()) + ":" + std::to_string(k.type()) + ":" + std::to_string(k.bass())
                        + ":" + std::to_string(k.position()) + ":" + std::to_string(k.sign()));
            }
        }
    }
    return out;
}

void State_t::load(const std::string& text)
{
    bool treeRead = false;
    size_t start = 0;
    while (start < text.size()) {
        // Both brackets act as plain separators, so "<s_on:1><s_PP:x>" splits into empty pieces
        // and the two items, and the empty ones are skipped.
        const size_t end = text.find_first_of("<>", start);
        const std::string item
            = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (item.empty())
            continue;
        const std::vector<std::string> parts = Split(item, ':');
        if (parts[0] == "kord") {
            int v[5] = {};
            bool ok = parts.size() == 6;
            // Parsing stops at the first number that is malformed or outside -1 to 255, and the
            // whole chord is then dropped. Accepted chords are appended to favChords, so loading
            // twice without clear() lists them twice.
            for (size_t i = 0; ok && i < 5; ++i)
                ok = ParseInt(parts[i + 1], -1, 255, v[i]);
            // The bass accidental is not stored.
            if (ok && v[2] != checkedchord::kBassUnsetByte
                && checkedchord::RegularFieldsSound(v[0], v[1], v[2], v[3], v[4], 0))
                favChords.push_back(Kord(v[0], v[1], v[2], v[3], v[4], 0));
        } else if (parts[0] == "ti") {
            if (parts.size() == 4) {
                // The item stays escaped and gets its brackets back because treeRows() splits this
                // text again later.
                treeState += "<" + item + ">";
                treeRead = true;
            }
        } else if (parts.size() == 2) {
            for (const Field& f : kFields) {
                // The end row has a null name, and comparing a std::string with a null pointer is
                // undefined, so the null test must come first.
                if (!f.field.name || parts[0] != f.field.name)
                    continue;
                if (f.field.kind == serializable_t::kBool) {
                    int flag = 0;
                    if (ParseInt(
                            parts[1], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), flag))
                        this->*f.flag = flag != 0;
                } else if (f.field.kind == serializable_t::kString && !parts[1].empty()) {
                    this->*f.text = UnescapeStateValue(parts[1]);
                }
            }
        }
        // "fav", names of no field and items of other shapes: nothing.
    }
    // A text without tree rows leaves an earlier treeStateToApply in place.
    if (treeRead)
        treeStateToApply = treeState;
    valid = true;
}

void State_t::clear()
{
    s_Style.clear();
    s_Meter.clear();
    s_Note.clear();
    s_Play.clear();
    s_Tempo.clear();
    s_PS.clear();
    s_PP.clear();
    treeState.clear();
    valid = false;
    // The node is only let go, not deleted. on, treeStateToApply, busy and view keep their values
    // through clear().
    currentStyle = nullptr;
    favChords.clear();
    currentIndex = -1;
}

std::string State_t::treeItem(const std::string& row, bool expanded, bool selected)
{
    return "<ti:" + EscapeStateValue(row) + ":" + (expanded ? "1" : "0") + ":" + (selected ? "1" : "0") + ">";
}

std::vector<State_t::TreeRow> State_t::treeRows(const std::string& treeState)
{
    std::vector<TreeRow> rows;
    size_t start = 0;
    while (start < treeState.size()) {
        const size_t end = treeState.find_first_of("<>", start);
        const std::string item
            = treeState.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? treeState.size() : end + 1;
        const std::vector<std::string> parts = Split(item, ':');
        int expanded = 0;
        int selected = 0;
        // Stricter than load(), which only counts the parts of a "ti" item: here both flags must
        // be exactly 0 or 1, or the row is left out.
        if (parts.size() != 4 || parts[0] != "ti" || !ParseInt(parts[2], 0, 1, expanded)
            || !ParseInt(parts[3], 0, 1, selected))
            continue;
        rows.push_back({UnescapeStateValue(parts[1]), expanded != 0, selected != 0});
    }
    return rows;
}

} // namespace Zorvanta
