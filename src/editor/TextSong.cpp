/*
 * Reads a chord sheet and turns it into one song text in which recognised chords are marks
 * numbering entries of a chord list. load fetches the lines from a file or from the URI itself,
 * replaces foreign marks and hands the lines to _parse. That step rewrites chord lines as
 * bracketed names, set into the lyric below where there is one, so the inline parser meets a
 * single notation and fills text, chord list and line ends together. _parse refuses to run unless
 * the state is kLinesRead. The conversions at the end carry accidentals between sheet chords, Kord
 * values and chord names.
 */
#include "editor/TextSong.h"

#include "chords/ChordRec.h"

#include <boost/algorithm/string/predicate.hpp>
#include <utf8.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace TextSong {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr unsigned char kWindowsApostrophe = 0x92;
constexpr size_t kPrefixLength = 7;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Trailing line ends, tabs and blanks go, unless they are all the line holds.
void TrimEnd(std::u16string& line)
{
    // An empty line or one of blanks only finds nothing here and stays as it is; "Am" with
    // trailing blanks becomes "Am".
    const size_t last = line.find_last_not_of(u"\r\n\t ");
    if (last != std::u16string::npos)
        line.erase(last + 1);
}

// Only the reader makes marks: the sheet's own private marks would point into the chord
// list at will.
void UnmarkLine(std::u16string& line)
{
    for (char16_t& c : line)
        if (c == RawSong::kLineEnd || c == RawSong::kChordMark)
            c = kReplacement;
}

// Windows-1252 text puts 0x92 where it means an apostrophe. Only such bytes that stand
// outside any UTF-8 character are taken for one, so valid text is never touched
// (U+00D2 and its neighbours hold 0x92 as a continuation byte). False when anything
// else keeps the text from being UTF-8.
bool RepairWindowsApostrophes(std::string& text)
{
    // The byte is overwritten in place, so the length stays the same and the iterators remain
    // valid. In "don", 0x92, "t" the search stops at index 3 and resumes at 4. On false, earlier
    // bytes may already be changed, so the caller has to drop the text, as readText does.
    auto from = text.begin();
    while (true) {
        auto bad = utf8::find_invalid(from, text.end());
        if (bad == text.end())
            return true;
        if (static_cast<unsigned char>(*bad) != kWindowsApostrophe)
            return false;
        *bad = '\'';
        from = bad + 1;
    }
}

bool IsRecognisedChord(const AChordRec& rec) { return rec.root() >= 0 && rec.type() >= 0; }

} // namespace

namespace Tools {

std::u16string utf8to16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    if (utf8::is_valid(text.begin(), text.end())) {
        utf8::utf8to16(text.begin(), text.end(), std::back_inserter(out));
        return out;
    }
    const std::string repaired = utf8::replace_invalid(text, kReplacement);
    utf8::utf8to16(repaired.begin(), repaired.end(), std::back_inserter(out));
    return out;
}

std::string utf16to8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            utf8::append(cp, std::back_inserter(out));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            utf8::append(kReplacement, std::back_inserter(out));
        } else {
            utf8::append(c, std::back_inserter(out));
        }
    }
    return out;
}

std::vector<Tokenizer::typeToken> Tokenizer::tokenize(const std::u16string& text, const std::u16string& delimiters,
    bool keepDot)
{
    std::vector<typeToken> tokens;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && delimiters.find(text[i]) == std::u16string::npos)
            continue;
        size_t end = i;
        // With keepDot, "Am. G" gives "Am." at 0 and "G" at 4; a dot with nothing before it still
        // yields no token.
        if (!atEnd && keepDot && text[i] == u'.' && end > start)
            ++end;
        if (end > start)
            tokens.push_back({text.substr(start, end - start), start});
        start = i + 1;
    }
    return tokens;
}

} // namespace Tools

const std::u16string RawSong::_wsChordDelimiters = u" \t,.\u00A0";

bool RawSong::load(const std::string& uri)
{
    clear();
    m_state = kLoading;
    std::vector<std::u16string> lines;
    bool read = false;
    const std::string prefix = uri.substr(0, kPrefixLength);
    if (boost::algorithm::iequals(prefix, "file://"))
        read = readFile(uri.substr(kPrefixLength), lines);
    else if (boost::algorithm::iequals(prefix, "data://"))
        read = readText(uri.substr(kPrefixLength), lines);
    if (!read) {
        m_state = kFailed;
        return false;
    }
    // This has to come before _parse, which writes the real marks into the song text.
    for (std::u16string& line : lines)
        UnmarkLine(line);
    m_state = kLinesRead;
    m_state = _parse(lines) ? kReady : kFailed;
    return m_state == kReady;
}

std::vector<RawSong::Chord> RawSong::chordsUnique() const
{
    std::vector<Chord> unique;
    for (const Chord& chord : m_chords) {
        bool seen = false;
        // Equality leaves out the accidentals, so two spellings of one chord count as a repeat and
        // the first spelling is kept. kMaxChords bounds the nested scan.
        for (const Chord& kept : unique)
            if (kept == chord) {
                seen = true;
                break;
            }
        if (!seen)
            unique.push_back(chord);
    }
    return unique;
}

void RawSong::clear()
{
    if (m_state == kReady) {
        m_text.clear();
        m_chords.clear();
        m_lineEnds.clear();
    }
    m_state = kEmpty;
}

bool RawSong::readFile(const std::string& path, std::vector<std::u16string>& lines) const
{
    // A folder or a pipe is no sheet; a pipe would also keep the reader waiting.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // One byte past the limit tells a sheet that is too big, a device that never ends too.
    std::string bytes(kMaxSheetBytes + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the end and fail flags in the normal case, so only bad()
    // counts as an error and gcount() gives the true length.
    if (file.bad())
        return false;
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.size() > kMaxSheetBytes || !utf8::is_valid(bytes.begin(), bytes.end()))
        return false;

    size_t from = 0;
    // Text "a", a blank line and "b" gives three lines; a line end after "b" starts no fourth one.
    while (from < bytes.size()) {
        size_t to = bytes.find('\n', from);
        if (to == std::string::npos)
            to = bytes.size();
        std::string piece = bytes.substr(from, to - from);
        if (utf8::starts_with_bom(piece.begin(), piece.end()))
            piece.erase(0, 3);
        std::u16string line = Tools::utf8to16(piece);
        TrimEnd(line);
        lines.push_back(std::move(line));
        from = to + 1;
    }
    return true;
}

bool RawSong::readText(std::string text, std::vector<std::u16string>& lines) const
{
    if (text.size() > kMaxSheetBytes)
        return false;
    if (!utf8::is_valid(text.begin(), text.end()) && !RepairWindowsApostrophes(text))
        return false;
    const std::u16string wide = Tools::utf8to16(text);
    size_t from = 0;
    while (from <= wide.size()) {
        size_t to = wide.find_first_of(u"\r\n", from);
        if (to == std::u16string::npos)
            to = wide.size();
        // An empty stretch adds no line, so a carriage return with its line feed acts as one break
        // and blank lines vanish. Empty text loads as a song without lines.
        if (to > from) {
            std::u16string line = wide.substr(from, to - from);
            // The mark goes before the tabs are counted, so a sheet reads as without it.
            if (line.front() == kByteOrderMark)
                line.erase(0, 1);
            line = _replaceTabs(line, kTabWidth);
            TrimEnd(line);
            lines.push_back(std::move(line));
        }
        from = to + 1;
    }
    return true;
}

std::u16string RawSong::_replaceTabs(const std::u16string& text, int width)
{
    if (width <= 0)
        width = 1;
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // At width 8 a tab after "ab" adds 8 - 2 = 6 blanks, and one at column 8 adds a full 8.
        if (c == u'\t')
            out.append(width - out.size() % static_cast<size_t>(width), u' ');
        else
            out.push_back(c);
    }
    return out;
}

bool RawSong::_isChordLine(const std::u16string& line)
{
    const auto tokens = Tools::Tokenizer::tokenize(_replaceTabs(line, kTabWidth), _wsChordDelimiters, true);
    if (tokens.empty())
        return false;
    size_t recognised = 0;
    for (const auto& token : tokens)
        if (IsRecognisedChord(AChordRec(Tools::utf16to8(token.text))))
            ++recognised;
    // The division rounds down first, which eases the test for some counts: one token of 2 is
    // enough, but it takes 3 of 3, 3 of 4, 3 of 5 and 5 of 6.
    return recognised > (tokens.size() / 3) * 2;
}

std::u16string RawSong::_combineWithNext(const std::u16string& chordLine, const std::u16string& lyricLine)
{
    // "Am   G" over "Hello world" has tokens at 0 and 5 and gives "[Am]Hello[G] world". Over "Hi"
    // the second start is cut back to 2, and the result is "[Am]Hi[G]".
    const auto tokens = Tools::Tokenizer::tokenize(_replaceTabs(chordLine, kTabWidth), _wsChordDelimiters, true);
    // Tokens come in order, so each lands at or after the one before: one pass through the
    // lyric does what inserting each at its place would, without moving the text again.
    std::u16string out;
    size_t copied = 0;
    for (const auto& token : tokens) {
        const size_t at = token.start <= lyricLine.size() ? token.start : lyricLine.size();
        out.append(lyricLine, copied, at - copied);
        copied = at;
        out += u'[';
        out += token.text;
        out += u']';
    }
    out.append(lyricLine, copied, std::u16string::npos);
    return out;
}

bool RawSong::_parse(std::vector<std::u16string>& lines)
{
    if (m_state != kLinesRead)
        return false;
    m_state = kParsing;

    std::vector<bool> chordLine(lines.size());
    // All lines are judged before the merge starts, because the merge moves lines out and looks
    // one line ahead.
    for (size_t i = 0; i < lines.size(); ++i)
        chordLine[i] = _isChordLine(lines[i]);
    std::vector<std::u16string> merged;
    merged.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!chordLine[i]) {
            merged.push_back(std::move(lines[i]));
        } else if (i + 1 < lines.size() && chordLine[i + 1]) {
            // Of two chord lines in a row the first stands alone, and the second may still take
            // the lyric below it.
            merged.push_back(_combineWithNext(lines[i], std::u16string()));
        } else if (i + 1 < lines.size()) {
            merged.push_back(_combineWithNext(lines[i], lines[i + 1]));
            // The lyric is already in the merged line and would appear twice without this step. A
            // blank line counts as a lyric here and is taken up too.
            ++i;
        } else {
            merged.push_back(_combineWithNext(lines[i], std::u16string()));
        }
    }

    m_text.clear();
    m_chords.clear();
    m_lineEnds.clear();
    for (const std::u16string& line : merged)
        _parseInlineChords(line);
    m_state = kReady;
    return true;
}

void RawSong::_parseInlineChords(const std::u16string& line)
{
    bool collecting = false;
    std::u16string collected;
    for (char16_t c : line) {
        if (!collecting) {
            if (c == u'[') {
                collecting = true;
                collected.clear();
            } else {
                m_text += c;
            }
            continue;
        }
        if (c != u']') {
            collected += c;
            continue;
        }
        collecting = false;
        const AChordRec rec(Tools::utf16to8(collected));
        // Bracketed text that names no chord goes back with its brackets, and so does any chord
        // beyond the limit.
        if (IsRecognisedChord(rec) && m_chords.size() < kMaxChords) {
            m_chords.push_back({rec.root(), rec.type(), rec.bass(), rec.position(), rec.rootAccidental(),
                rec.bassAccidental()});
            m_text += kChordMark;
            // The size after the push is the chord's number, counted from 1. Being at most 4096,
            // it fits one unit and cannot look like a surrogate or a mark. It may equal an
            // ordinary character, so whoever walks the text must take the unit after kChordMark as
            // a number.
            m_text += static_cast<char16_t>(m_chords.size());
        } else {
            m_text += u'[';
            m_text += collected;
            m_text += u']';
        }
    }
    if (collecting) {
        m_text += u'[';
        m_text += collected;
    }
    m_text += kLineEnd;
    // The index is that of the line end itself: a first line "[Am]Hi" becomes mark, 1, "H", "i",
    // line end, and records 4.
    m_lineEnds.push_back(static_cast<uint32_t>(m_text.size() - 1));
}

} // namespace TextSong

// Sheet code 2 becomes -1 here, and the next function turns -1 into kFlat, so an accidental
// survives the way through Kord.
int AChord_Kord::toKord_ChordSignConv(int code)
{
    if (code == 0)
        return 0;
    return code == 1 ? 1 : -1;
}

AChord_t::enChordMod AChord_Kord::toAChord_ChordSignConv(int sign)
{
    if (sign == 0)
        return AChord_t::kNatural;
    return sign == 1 ? AChord_t::kSharp : AChord_t::kFlat;
}

Kord AChord_Kord::toKord(const TextSong::RawSong::Chord& chord)
{
    return Kord(chord.root, chord.type, chord.bass, chord.position, toKord_ChordSignConv(chord.rootAccidental),
        toKord_ChordSignConv(chord.bassAccidental));
}

AChord_t AChord_Kord::toAChord_t(const Kord& kord)
{
    if (!kord.isRegularKord())
        return AChord_t();
    AChord_t name(kord.root(), kord.type(), kord.bass(), toAChord_ChordSignConv(kord.sign()),
        toAChord_ChordSignConv(kord.bassSign()));
    name.setPosition(kord.position());
    return name;
}
