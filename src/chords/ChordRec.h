#pragma once
// AChordRec: finds root, chord type, bass, neck position and the accidental style of root
// and bass in free chord text as people write it on chord sheets ("F#m7", "Bbmaj7/D",
// "Dm7-5", "Asus4 @3"). The type is found by walking a fixed tree of written variants
// (ADescent) that maps many spellings onto the chord-type indexes of the known-chord
// table. Also the small text helpers that chord files share: decoration characters and
// trimming.
//
// A recogniser is a result holder: it does its work in the constructor.
//
// Thread roles: [any] except the audio thread (recognising allocates). The variant tree
// is built once, by whichever thread needs it first, and is only read afterwards.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// '(' ')' '[' ']' '{' '}' and the backslash.
bool _isDecor(int c);
// The text without any decoration character.
std::string removeDecor(const std::string& s);
// The text from its first character that is not a bracket (a backslash is not skipped);
// empty when all are.
std::string skipDecor(const std::string& s);

namespace Zuruvove {
namespace my {
// Space or tab.
bool isspace(int c);
} // namespace my
std::string ltrim(const std::string& s);
std::string rtrim(const std::string& s);
std::string trim(const std::string& s);
} // namespace Zuruvove

class AChordRec {
public:
    // One node of the tree of written type variants: a chord type, the ways it may be
    // written at this point of the text, and the nodes that may follow.
    class ADescent {
    public:
        explicit ADescent(int type);
        ADescent(int type, std::initializer_list<const char*> variants);
        virtual ~ADescent();
        ADescent(const ADescent&) = delete;
        ADescent& operator=(const ADescent&) = delete;

        void addAlt(std::initializer_list<const char*> variants);
        // Appends a child node and returns it (owned by this node).
        ADescent* addNext(int type);
        ADescent* addNext(int type, std::initializer_list<const char*> variants);

        void setType(int type) { m_type = type; }
        int getType() const { return m_type; }
        const std::vector<std::unique_ptr<ADescent>>& getNext() const { return m_next; }

        // The longest path of variants from this node that s begins with: (type, length),
        // or (-1, -1) when no variant matches. The empty variant matches with length 0.
        // Without caseSensitive, s is lowered first (the variants are not).
        std::pair<int, int> find(const char* s, bool caseSensitive) const;

    private:
        int m_type;
        std::vector<std::string> m_variants;
        std::vector<std::unique_ptr<ADescent>> m_next;
    };

    using Descents = std::vector<std::unique_ptr<ADescent>>;

    AChordRec();
    explicit AChordRec(const std::string& text);
    explicit AChordRec(const char* text);
    virtual ~AChordRec();

    // Pitch class 0 to 11, or -1 when none was found.
    int root() const { return m_root; }
    // Chord-type index, or -1 when the text after the root is not understood.
    int type() const { return m_type; }
    // Pitch class of the bass after '/', or -1.
    int bass() const { return m_bass; }
    // Length of the last note name matched: the root's, or the bass's when there is one.
    int matchLength() const { return m_matchLen; }
    // The input without blanks at either end.
    const std::string& text() const { return m_text; }
    // The part that named the type (decorations removed, empty for a bare root); the
    // whole text when root or type was not found.
    const std::string& typeText() const { return m_typeText; }
    // 1 written plain or sharp, 2 written flat, 0 no root (no bass part).
    int rootAccidental() const { return m_rootAcc; }
    int bassAccidental() const { return m_bassAcc; }
    // 1 to 4 or -4 to -1 as written after '@', 1 when not given; 0 when not a chord.
    int position() const { return m_position; }

    // The top-level nodes of the variant tree, built on the first call (thread-safe) and
    // kept for the life of the process.
    static const Descents& _descs();
    // Builds the tree now rather than on first use.
    static void _createDescs();

private:
    void _recognize();
    int _findRoot(const char* s, unsigned long length, bool& natural);
    int _findType(const char* s, unsigned long length);

    int m_root = -1;
    int m_type = -1;
    int m_bass = -1;
    int m_matchLen = 0;
    std::string m_text;
    std::string m_typeText;
    int m_rootAcc = 0;
    int m_bassAcc = 0;
    int m_position = 0;
};
