#pragma once
// The pane ids of the code-built views (Layouts.h): the contract between the builders and
// the controllers of the looper, the pattern library, the song track and the editor shell,
// which find their panes with Zorvanta::Pane::FindById. The values never change.
//
// FindById searches a pane, then its subpanes from the last added to the first, depth
// first. A few ids occur twice in one view; for each, "reach" says from which container a
// search finds the intended pane (Layouts.h has a finder for each).

namespace Layouts::PaneId {

// Root of the looper view and of the mini view; the looper controller connects to it when
// the view has no 139, and the library button's handler looks it up.
inline constexpr int kLooperRoot = 92;
// Empty label of the looper header and of the library pop-up header: the current pattern's
// name.
inline constexpr int kPatternName = 93;
// Plain pane: the looper's event row, where the looper controller draws the pattern; and
// the song timeline inside 134, which the song-track controller draws and takes the mouse
// on. Song view, reach: the timeline from 134, the looper's from 139.
inline constexpr int kEvents = 94;
// "song-play.png": play or pause the song ("Play song", "Pause song playback").
inline constexpr int kSongPlay = 95;
// "song-stop.png": stop playback ("Stop playback").
inline constexpr int kSongStop = 96;
// "Latch": toggle of editor parameter 32, pattern latch ("Pattern Latch").
inline constexpr int kLatch = 98;
// "Track": toggle of editor parameter 100, play pattern from track ("Play pattern from
// track").
inline constexpr int kPlayFromTrack = 99;
// Number box: the looper's "Velo add: " (pattern velocity addition); the song bottom
// bar's "Velo:" (editor parameter 105, song velocity −100 to 100, "Add/Reduce velocity").
// Song view, reach: the song's from the parent of 155, the looper's from 139.
inline constexpr int kVelocity = 100;
// Check "Chord": "Velocity via chord".
inline constexpr int kVelocityViaChord = 101;
// Check "P.B." (looper) and the check of "Velo+ from P.B.:" (track settings): "Velocity via
// pitch-bender wheel".
inline constexpr int kVelocityViaPitchBend = 102;
// Check "Random" (looper) and the check of "Randomize dynamics:" (random parameters):
// "Randomize velocity".
inline constexpr int kRandomVelocity = 103;
// "...": opens the random-parameters pop-up ("Show additional settings").
inline constexpr int kMoreSettings = 104;
// Number boxes of the random-parameters pop-up: randomisation minimum, maximum, strength;
// drag-and-drop repeat count.
inline constexpr int kRandomMinimum = 105;
inline constexpr int kRandomMaximum = 106;
inline constexpr int kRandomStrength = 107;
inline constexpr int kDropRepeat = 109;
// Tempo combo of the looper parameters and of the song hint column: the pattern tempo
// multiplier ("Pattern tempo", "Pattern tempo multiplier"). Song view, reach: the song's
// from the parent of 129, the looper's from 139.
inline constexpr int kTempo = 108;
// Check of "Legato pattern:" (track settings): the looper's legato pattern option.
inline constexpr int kLegato = 110;
// Library button: "sm-btn-up" icon (looper header), "sm-btn-dn" icon (library pop-up
// header), "LIBRARY..." (song view): opens or closes the pattern library ("Show Pattern
// Library", "Open pattern library", "Close pattern library").
inline constexpr int kLibraryButton = 111;
// "sm-btn-dn" icon of the library pop-up's footer: closes the pop-up.
inline constexpr int kLibraryClose = 112;
// The pattern list and the style tree.
inline constexpr int kPatternList = 113;
inline constexpr int kStyleTree = 114;
// "Add" (the current pattern to the library) and "Delete" (the selected pattern).
inline constexpr int kAddPattern = 115;
inline constexpr int kDeletePattern = 116;
// Root of the filter bar: the library filter controller connects to it.
inline constexpr int kFilterBar = 117;
// Filter combos: playing technique (121 wide), meter (59), rhythm feel (60), tempo (80).
inline constexpr int kFilterTechnique = 119;
inline constexpr int kFilterMeter = 120;
inline constexpr int kFilterFeel = 121;
inline constexpr int kFilterTempo = 122;
// Label "<pattern name>": the filter's result line ("%d patterns").
inline constexpr int kFilterResult = 123;
// Label "<count>": the current pattern's place in its style ("%d of %d").
inline constexpr int kPatternCount = 124;
// "FILTER": style filter on or off ("Style Filter is Off", "Style Filter is On").
inline constexpr int kStyleFilter = 125;
// Track area of the song view, looked up by the looper's library button handler.
inline constexpr int kTrackArea = 128;
// Library column and its tree-and-list row (filtered view); browser column (song view):
// the pattern library controller connects to it. Filtered view, reach: the column from the
// root, the row from the column's first child.
inline constexpr int kLibrary = 129;
// List views of favourite patterns ("Patterns") and favourite chords ("Chords").
inline constexpr int kFavouritePatterns = 130;
inline constexpr int kFavouriteChords = 132;
// "song-settings.png" and "Chord settings...": open the track settings ("Settings"). Song
// view, reach: "song-settings.png" from the parent of 151, "Chord settings..." from the
// root.
inline constexpr int kTrackSettings = 133;
// Timeline column of the song view: the song-track controller connects with it.
inline constexpr int kTimeline = 134;
// The timeline's scroll bar, and its zoom buttons "+" and "-" (repeating while held).
inline constexpr int kTimelineScroll = 135;
inline constexpr int kZoomIn = 136;
inline constexpr int kZoomOut = 137;
// The looper view inside the song view: the looper controller connects to it.
inline constexpr int kSongLooper = 139;
// Song length pop-up: length in bars, "Triplets" (triplet grid).
inline constexpr int kSongLength = 140;
inline constexpr int kTriplets = 141;
// Pattern properties: "Info" label and the "Velo+/-" box.
inline constexpr int kPatternInfo = 143;
inline constexpr int kPatternVelocity = 144;
// Chord properties: "Info" label; transpose up and down; position up and down.
inline constexpr int kChordInfo = 145;
inline constexpr int kTransposeUp = 146;
inline constexpr int kTransposeDown = 147;
inline constexpr int kPositionUp = 148;
inline constexpr int kPositionDown = 149;
// "song-audition.png": "Audition chord changes on playback".
inline constexpr int kAudition = 150;
// "song-undo.png", "song-redo.png": "Undo", "Redo".
inline constexpr int kUndo = 151;
inline constexpr int kRedo = 152;
// "song-save.png": "Save/Export song track"; "song-load.png": "Load song track".
inline constexpr int kSaveSong = 153;
inline constexpr int kLoadSong = 154;
// Empty subpane-owning pane, 118 × 27: the editor shell puts the compact humanise control
// in it.
inline constexpr int kHumaniserSlot = 155;
// Plain pane 32 high: the preview strip, where the previewed pattern is drawn; it takes the
// keyboard focus when the filter connects.
inline constexpr int kPreviewStrip = 157;
// "song-playlib.png": start or stop pattern playback ("Start pattern playback", "Stop
// pattern playback").
inline constexpr int kPlayPattern = 158;
// "song-up.png", "song-down.png": "Previous pattern", "Next pattern".
inline constexpr int kPreviousPattern = 159;
inline constexpr int kNextPattern = 160;
// Track settings rows: lower and upper string, bass-and-chord strings, audition strum time
// and velocity, velocity curve, drop bass, chord names as markers (the shell binds 170 to
// editor knob 17).
inline constexpr int kLowerString = 161;
inline constexpr int kUpperString = 162;
inline constexpr int kBassChordStrings = 163;
inline constexpr int kAuditionStrumTime = 164;
inline constexpr int kAuditionVelocity = 165;
inline constexpr int kVelocityCurve = 168;
inline constexpr int kDropBass = 169;
inline constexpr int kMarkersRow = 170;
// The pop-up pane holding the save-and-export form: set by the editor shell on the pop-up
// it makes, never by a builder.
inline constexpr int kSaveExportPopup = 171;
// Save and export pop-up: save the song file, export a MIDI file, chord names as markers.
inline constexpr int kSaveSongFile = 172;
inline constexpr int kExportMidi = 173;
inline constexpr int kExportMarkers = 174;
// Labels "Chord", "P.B.", "Random": the id of the check mark before each, plus 1111.
inline constexpr int kLabelOffset = 1111;
inline constexpr int kVelocityViaChordLabel = kVelocityViaChord + kLabelOffset;
inline constexpr int kVelocityViaPitchBendLabel = kVelocityViaPitchBend + kLabelOffset;
inline constexpr int kRandomVelocityLabel = kRandomVelocity + kLabelOffset;

} // namespace Layouts::PaneId
