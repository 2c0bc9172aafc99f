#pragma once
// What the pattern player shares with the host extension that drives the guitar from
// another application: the record that names a pattern and the observer of pattern
// changes. The extension interface itself belongs to the front object, which adds its
// operations to this class.
//
// Thread roles: the records are plain values [any]; observers are notified on the thread
// that changed the pattern (the editor's or the extension's), never the audio thread. The
// operations run on the host's user-interface thread [control]; their slot order is fixed.

class IGuitar;
class IQel;
class ISampler;
class ZVMusicTimeListener;
namespace Zorvanta {
class InputRandomAccessStream;
class OutputRandomAccessStream;
} // namespace Zorvanta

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

    virtual void SetChord(int root, int type, int bass, int position, int sign, int bassSign) = 0;
    // Six signed fret bytes, string 1 first.
    virtual void SetFretChord(const char* frets) = 0;
    virtual void PlayPattern(int velocity, int key, int option) = 0;
    virtual void StopPattern() = 0;
    virtual void PlayStroke(int key, int velocity) = 0;
    virtual void StopStroke(int key) = 0;
    virtual double CurrentMusicTime() = 0;
    virtual bool AddMusicTimeListener(ZVMusicTimeListener* listener) = 0;
    virtual bool RemoveMusicTimeListener(ZVMusicTimeListener* listener) = 0;
    virtual int GetQBPar(int id) = 0;
    virtual void SetQBPar(int id, int value) = 0;
    virtual bool GetCurrentPattern(Pattern* pattern) = 0;
    virtual bool SetCurrentPattern(Pattern* pattern) = 0;
    virtual bool AddPatternObserver(PatternObserver* observer) = 0;
    virtual bool RemovePatternObserver(PatternObserver* observer) = 0;
    virtual void* CreatePatternView() = 0;
    virtual IGuitar* GetIGuitar() = 0;
    virtual ISampler* GetISampler() = 0;
    virtual IQel* GetIQel() = 0;
    virtual void SaveSetupTo(Zorvanta::OutputRandomAccessStream* stream) = 0;
    virtual bool LoadSetupFrom(Zorvanta::InputRandomAccessStream* stream) = 0;
    virtual void VelocityShift(int shift) = 0;
    virtual void SilentPlay(bool on) = 0;

protected:
    ~IZVSSExDurnhelm() = default;
};
