#pragma once
// What the pattern player shares with the host extension that drives the guitar from
// another application: the record that names a pattern and the observer of pattern
// changes. The extension interface itself belongs to the front object, which adds its
// operations to this class.
//
// Thread roles: the records are plain values [any]; observers are notified on the thread
// that changed the pattern (the editor's or the extension's), never the audio thread.

class IZVSSExDurnhelm {
public:
    static constexpr int kPatternTextSize = 260;

    struct Pattern {
        int numerator = 0;
        int denominator = 0;
        int bars = 0;
        // Style, a backslash and the pattern name, or "file://" and a path; always
        // NUL-terminated within the field.
        char text[kPatternTextSize] = {};
    };

    class PatternObserver {
    public:
        virtual void PatternChanged() = 0;

    protected:
        ~PatternObserver() = default;
    };

protected:
    ~IZVSSExDurnhelm() = default;
};
