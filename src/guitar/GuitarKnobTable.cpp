// The guitar knob table: every setting of the performance engine, one row per knob, in
// knob-number order (numbers 9 to 1839, 156 and 687 unused). A row gives the knob's
// number, its four-character id (the tag of its value in knob files), its range and
// default, and the group it is stored with:
//   kGeneral   general settings (user presets, the plug-in state),
//   kPlaying   playing settings (master presets),
//   kLayout    keyboard layout and chart (kept in the globals file too),
//   kAudition  the audition group (globals file),
//   kOutput    values the engine writes for the editor, stored with nothing.
// Head marks the knobs the editor opens a group with; kKey marks a value that is a MIDI key.
//
// Most ranges and defaults come with the behaviour the knob drives. Where none was given
// the value was picked as a guitarist would expect and the row says so: "chosen" (range
// and default), "range chosen" or "default chosen". Which knobs are general and which
// belong to the playing group was chosen family by family so that the groups keep their
// sizes (730 and 894 knobs); the tests hold the table to them.
#include "guitar/GuitarKnobs.h"

namespace {

constexpr uint32_t kGeneral = MXKNOB_F_USER;
constexpr uint32_t kPlaying = MXKNOB_F_MASTER;
constexpr uint32_t kLayout = MXKNOB_F_LAYOUT;
constexpr uint32_t kAudition = MXKNOB_F_LAYOUT2;
constexpr uint32_t kOutput = 0;

constexpr uint32_t kHead = guitar::knobs::kHeadAttribute;
constexpr uint32_t kHeadChannel = guitar::knobs::kHeadChannelAttribute;
constexpr uint32_t kKey = guitar::knobs::kKeyAttribute;

constexpr MXKnobType Make(MXKnobTypeIDT type, long number, const char (&id)[5], long min, long max, long def,
    uint32_t flags, uint32_t attributes, const char* names)
{
    return MXKnobType {type, MXFourCC(id), number, min, max, def, attributes, flags, 0, names, 0};
}

// An integer knob.
constexpr MXKnobType N(
    long number, const char (&id)[5], long min, long max, long def, uint32_t flags, uint32_t attributes = 0)
{
    return Make(MXKNOB_NUMBER, number, id, min, max, def, flags, attributes, nullptr);
}

// An integer knob whose values from the minimum up have names.
constexpr MXKnobType E(long number, const char (&id)[5], long min, long max, long def, uint32_t flags,
    const char* names, uint32_t attributes = 0)
{
    return Make(MXKNOB_ENUM, number, id, min, max, def, flags, attributes, names);
}

// The name of a preset of the preset type whose id is the knob's; no name by default.
constexpr MXKnobType P(long number, const char (&id)[5], uint32_t flags, uint32_t attributes = 0)
{
    return Make(MXKNOB_PRESET, number, id, 0, 0, 0, flags, attributes, nullptr);
}

// Value names: one after another, each ended by a zero byte; an empty name ends the list.
constexpr char kKBSpNames[] = "Left\0"
                              "Right\0"
                              "Off\0";
constexpr char kKBSbNames[] = "3-voice\0"
                              "Grace\0"
                              "expt 1st\0";
constexpr char kKBSmNames[] = "Normal\0"
                              "3-voice\0"
                              "Bass Layer\0"
                              "Grace\0";
constexpr char kMPcsNames[] = "Chart\0"
                              "Kbd AsIs\0"
                              "Kbd Jazz\0"
                              "Kbd Add\0"
                              "Kbd Easy\0"
                              "Kbd 1Note\0"
                              "Kbd OL\0"
                              "Kbd OU\0";
constexpr char kMPmmNames[] = "Normal\0"
                              "Sustain\0"
                              "Muted/Sust\0";
constexpr char kPFmdNames[] = "Normal\0"
                              "Sustain\0";
constexpr char kPFvmNames[] = "Off\0"
                              "Bend\0"
                              "Gliss\0"
                              "Filter\0";
constexpr char kZoneKeysNames[] = "BW\0"
                                  "B\0"
                                  "W\0";
constexpr char kadmdNames[] = "Four\0"
                              "Five\0"
                              "Six\0";
constexpr char kvcb5Names[] = "fl5\0"
                              "sh11\0";
constexpr char kMdfnNames[] = "Off\0"
                              "Fret\0"
                              "Bend\0"
                              "Modul\0"
                              "Mono\0";
constexpr char kBrfnNames[] = "Off\0"
                              "Fret\0"
                              "Bend\0"
                              "Mono\0"
                              "VeloP\0"
                              "Sfz\0";
constexpr char kBrFnNames[] = "As Right\0"
                              "Off\0"
                              "Fret\0"
                              "Bend\0"
                              "Mono\0"
                              "VeloP\0"
                              "Sfz\0";
constexpr char katmdNames[] = "Off\0"
                              "Atch\0"
                              "Bend\0"
                              "Modul\0"
                              "Sfz\0"
                              "Fdbk\0";
constexpr char ksymdNames[] = "Sequencer\0"
                              "Combi\0"
                              "Program\0";

} // namespace

// Not const: loading the factory defaults makes the loaded values the descriptions'
// defaults (MXKnobs::SetAsDefaults).
MXKnobType guitarKnobsArr[] = {
    // Preset names and direct mode
    P(9, "USER", kPlaying, kHead), P(10, "MSTR", kPlaying, kHead),
    N(11, "byps", 0, 1, 0, kOutput), // chosen, direct mode off

    // The engine's own output channel and MIDI set-up of the melody channel
    N(12, "CWch", 0, 16, 0, kGeneral, kHeadChannel),
    N(13, "CWpr", -1, 127, -1, kGeneral,
        kHeadChannel), // chosen, program of the fixed output channel; -1 not sent
    N(14, "CBkp", -127, 127, 0, kGeneral), // chosen, not read by the engine
    N(15, "CBvp", -127, 127, 0, kGeneral), // chosen, not read by the engine
    N(16, "CBtp", -127, 127, 0, kGeneral), // chosen, not read by the engine
    N(17, "CBpr", -1, 127, -1, kGeneral), // default chosen, -1 not sent
    N(18, "CBbk", -1, 127, -1, kGeneral), // default chosen, -1 not sent
    N(19, "CBbK", -1, 127, -1, kGeneral), // default chosen, -1 not sent
    N(20, "CBvo", -1, 127, -1, kGeneral), // default chosen, -1 not sent
    N(21, "CBpn", -1, 127, -1, kGeneral), // default chosen, -1 not sent
    N(22, "CBcr", -1, 127, -1, kGeneral), // default chosen, -1 not sent
    N(23, "CBrv", -1, 127, -1, kGeneral), // default chosen, -1 not sent

    // Strum timing
    N(24, "AR__", 0, 1, 1, kPlaying, kHead), N(25, "ARrt", 0, 300, 20, kPlaying, kHead),
    N(26, "ARsp", 0, 100, 25, kPlaying, kHead), N(27, "ARp_", 0, 1, 0, kPlaying),
    N(28, "ARpp", 0, 200, 50, kPlaying), // range chosen
    N(29, "ARf_", 0, 1, 0, kPlaying), // chosen
    N(30, "ARfp", 0, 200, 100, kPlaying), // range chosen
    N(31, "ARu_", 0, 1, 1, kPlaying), N(32, "ARup", 0, 300, 100, kPlaying), N(33, "ARm_", 0, 1, 1, kPlaying),
    N(34, "ARmp", 0, 200, 50, kPlaying), // range chosen
    N(35, "ARi_", 0, 1, 0, kPlaying), N(36, "ARip", 0, 200, 70, kPlaying), // range chosen
    N(37, "ARiv", 0, 127, 80, kPlaying), // range chosen
    N(38, "ASR_", 0, 1, 1, kPlaying), N(39, "ASRt", 30, 500, 150, kPlaying),
    N(40, "AuRt", 30, 500, 80, kLayout),

    // Velocity balance across the strings
    N(41, "VBpU", -127, 127, 0, kPlaying), N(42, "VBp0", -127, 127, 0, kPlaying, kHead),
    N(43, "VBpM", -127, 127, 0, kPlaying), N(44, "VB__", 0, 1, 1, kPlaying, kHead),
    N(45, "VB0v", 1, 127, 90, kPlaying), N(46, "VB0u", -40, 40, -10, kPlaying, kHead),
    N(47, "VB0l", -80, 80, -30, kPlaying, kHead), N(48, "VB1_", 0, 1, 0, kPlaying),
    N(49, "VB1v", 1, 127, 127, kPlaying), // range chosen
    N(50, "VB1u", -200, 200, 100, kPlaying), // range chosen
    N(51, "VB1l", -200, 200, 100, kPlaying), N(52, "VBU_", 0, 1, 1, kPlaying),
    N(53, "VBUu", -200, 200, 100, kPlaying), // range chosen
    N(54, "VBUl", -200, 200, 100, kPlaying), // range chosen
    N(55, "VBM_", 0, 1, 1, kPlaying), N(56, "VBMu", -200, 200, 0, kPlaying), // range chosen
    N(57, "VBMl", -200, 200, 0, kPlaying), // range chosen
    N(58, "VSs_", 0, 1, 1, kPlaying), // chosen, amounts of slow strokes on
    N(59, "VSsu", -40, 40, -10, kPlaying), // default chosen, as the strum amounts
    N(60, "VSsl", -80, 80, -30, kPlaying), // default chosen, as the strum amounts
    N(61, "VSps", -127, 127, 0, kPlaying),
    N(62, "VRr_", 0, 1, 1, kPlaying), // chosen, amounts of string keys on
    N(63, "VRru", -40, 40, -10, kPlaying), // chosen, as the strum amounts
    N(64, "VRrl", -80, 80, -30, kPlaying), // chosen, as the strum amounts
    N(65, "VRpr", -64, 127, 0, kPlaying), N(66, "VVvo", 0, 1, 1, kPlaying),
    N(67, "VVv1", -64, 0, 0, kPlaying), N(68, "VVv2", -64, 0, 0, kPlaying),
    N(69, "VVv3", -64, 0, 0, kPlaying), N(70, "VVv4", -64, 0, 0, kPlaying),
    N(71, "VVv5", -64, 0, 0, kPlaying), N(72, "VVv6", -64, 0, 0, kPlaying), N(73, "VVLy", 0, 1, 0, kPlaying),
    N(74, "VLnc", 0, 1, 0, kPlaying),

    // Keyboard range and layout
    P(75, "KBRD", kGeneral), N(76, "KBdL", 0, 127, 12, kLayout, kKey),
    N(77, "KBDr", 0, 127, 108, kLayout, kKey), // range chosen
    N(78, "KBDs", -127, 127, -31, kPlaying), // range chosen
    E(79, "KBSp", 1, 3, 3, kLayout, kKBSpNames), // default chosen, "Off"
    E(80, "KBSb", 1, 3, 1, kLayout, kKBSbNames), // default chosen, "3-voice"
    N(81, "nBst", 0, 4, 0, kPlaying), E(82, "KBSm", 1, 4, 1, kLayout, kKBSmNames), // default chosen, "Normal"
    N(83, "KBst", -3, 3, 0, kLayout), // default chosen, octave shift of the keyboard

    // Chart presets and the audition group
    P(84, "CHRT", kGeneral, kHead), N(85, "CHrT", 0, 300, 130, kLayout, kHead),
    N(86, "CHtm", 0, 1, 0, kLayout, kHead), // chosen
    N(87, "CHvl", 1, 127, 100, kLayout, kHead), // chosen, chord velocity
    N(88, "CHmv", 0, 1, 0, kLayout, kHead), // chosen
    N(89, "CHmd", 0, 3, 0, kLayout, kHead), // chosen
    N(90, "CHmb", 0, 1, 0, kLayout, kHead), // chosen
    N(91, "CHPs", 0, 200, 20, kLayout), N(92, "CHPd", 0, 1, 0, kLayout), // chosen
    N(93, "CHPc", -1, 127, -1, kLayout), // chosen, no controller swallowed
    N(94, "AU__", 0, 1, 0, kAudition, kHead), // chosen, audition off
    N(95, "AUms", 0, 1, 0, kAudition, kHead), // chosen
    N(96, "AUtb", 0, 1, 0, kAudition, kHead), // chosen
    N(97, "AUmp", 0, 1, 0, kAudition, kHead), // chosen
    N(98, "AUau", 0, 1, 0, kAudition, kHead), // chosen

    // Chord modes and play functions
    E(99, "MPcs", 0, 8, 0, kPlaying, kMPcsNames), N(100, "MPI_", 0, 1, 0, kPlaying), // chosen
    N(101, "MPIv", 0, 127, 20, kPlaying), N(102, "MPof", 0, 10, 5, kPlaying),
    N(103, "MPdy", 0, 999, 10, kPlaying), // range chosen
    N(104, "MPdl", 0, 999, 20, kPlaying), // chosen, stroke merge window
    E(105, "MPmm", 0, 3, 0, kPlaying, kMPmmNames), // default chosen, "Normal"
    N(106, "PFA_", 0, 1, 0, kPlaying), // range chosen
    N(107, "PFAu", 0, 1, 1, kPlaying), // range chosen
    N(108, "PFAb", 0, 1, 1, kPlaying), // range chosen
    N(109, "PFAa", 0, 1, 1, kPlaying), // range chosen
    N(110, "PFAs", 0, 9999, 700, kPlaying), // range chosen
    N(111, "PFAq", 0, 999, 100, kPlaying), N(112, "PFAo", 0, 1, 0, kPlaying), // chosen
    N(113, "PFmb", 0, 1, 0, kPlaying), N(114, "dpbs", 0, 2, 0, kPlaying), // chosen
    N(115, "PFB_", 0, 1, 0, kPlaying), // chosen
    N(116, "PFBp", 0, 1, 1, kPlaying), N(117, "PFB4", 0, 1, 1, kPlaying), N(118, "PFMm", 1, 6, 3, kPlaying),
    N(119, "PFMp", 1, 6, 4, kPlaying), N(120, "ChMp", 1, 6, 4, kPlaying), N(121, "PFMl", 1, 6, 6, kPlaying),
    N(122, "PFMs", 1, 6, 6, kPlaying, kHead), N(123, "ChMs", 1, 6, 5, kPlaying),
    N(124, "PFMS", 1, 6, 1, kPlaying, kHead), N(125, "ChMS", 1, 6, 1, kPlaying),
    E(126, "PFmd", 0, 1, 0, kPlaying, kPFmdNames), // default chosen, "Normal"
    N(127, "PFmt", 0, 999, 80, kPlaying, kHead), // chosen, muted-stroke duration, ms
    N(128, "mlps", 0, 127, 64, kPlaying, kKey), // range chosen, key mark chosen
    N(129, "mlpd", 0, 24, 7, kPlaying), // range chosen
    N(130, "MLlo", 0, 127, 64, kPlaying, kKey), // range chosen, key mark chosen, id chosen
    N(131, "bslo", 0, 127, 40, kPlaying, kKey), // range chosen, key mark chosen
    N(132, "vlvo", 0, 3, 0, kPlaying), // range chosen
    N(133, "vlvl", 1, 127, 70, kPlaying), // range chosen
    N(134, "vlvh", 1, 127, 110, kPlaying), // range chosen
    N(135, "vlvc", 0, 17, 3, kPlaying), // range chosen
    N(136, "Dvdy", 0, 1, 0, kPlaying), // chosen, switch
    N(137, "Dvcr", 0, 1, 0, kPlaying), // chosen, switch
    N(138, "Dart", 0, 1, 0, kPlaying), // chosen, switch
    N(139, "Dsng", 0, 1, 0, kPlaying), // chosen, switch
    N(140, "Dsgd", 0, 1, 0, kPlaying), // chosen, switch
    N(141, "Dqtz", 0, 1, 0, kPlaying), // chosen, switch
    N(142, "Dhvp", 0, 1, 0, kPlaying), // chosen, switch
    N(143, "Dhvt", 0, 127, 0, kPlaying), N(144, "Dhvl", 0, 1, 0, kPlaying), // chosen, switch
    N(145, "Dhvs", 0, 100, 20, kPlaying), N(146, "Dhvd", -1, 254, -1, kPlaying),
    N(147, "Dhts", 0, 1, 0, kPlaying), // chosen, switch
    N(148, "Dhtd", 0, 1, 0, kPlaying), // chosen, switch
    N(149, "Dht0", 0, 1, 0, kPlaying), // chosen, switch
    N(150, "Dht1", 0, 1, 0, kPlaying), // chosen, switch
    N(151, "Dht2", 0, 1, 0, kPlaying), // chosen, switch
    N(152, "Dht3", 0, 1, 0, kPlaying), // chosen, switch
    N(153, "Dht4", 0, 1, 0, kPlaying), // chosen, switch
    N(154, "Dht5", 0, 1, 0, kPlaying), // chosen, switch
    N(155, "ccbs", 0, 1, 0, kPlaying), // chosen, switch

    // Playing options: key glide, harmonics, position, pull-off, glissando, mute, tremolo, sustainer
    N(157, "AdvS", 0, 1, 0, kPlaying), // chosen, switch
    N(158, "VCLg", 0, 1, 0, kPlaying), N(159, "Sosl", 0, 1, 0, kPlaying), // chosen, switch
    N(160, "SSSZ", 0, 2000, 300, kPlaying), // range chosen, strum gap, ms
    N(161, "LpMD", 0, 1, 0, kPlaying), // chosen, switch
    N(162, "TrMd", 0, 1, 0, kPlaying), // chosen, switch
    N(163, "pvel", -127, 127, 0, kPlaying), // chosen, pattern velocity offset
    N(164, "FxNf", 0, 1, 0, kOutput), // chosen, switch
    N(165, "OUcv", 0, 17, 0, kPlaying), N(166, "MIcv", 0, 17, 1, kPlaying), N(167, "Chcv", 0, 3, 1, kPlaying),
    N(168, "efvd", 0, 127, 0, kPlaying), N(169, "qbon", 0, 2, 0, kPlaying),
    N(170, "qbvL", 1, 127, 100, kPlaying), N(171, "qbvl", 1, 127, 100, kPlaying),
    N(172, "qbrG", 1, 12, 2, kPlaying), N(173, "qbrg", 1, 12, 2, kPlaying),
    N(174, "qbtM", 0, 1999, 200, kPlaying), // chosen, as the slide down time
    N(175, "qbtm", 0, 999, 100, kPlaying), N(176, "qblT", 0, 1999, 200, kPlaying),
    N(177, "qblt", 0, 1999, 200, kPlaying), N(178, "qbfV", 0, 127, 15, kPlaying),
    N(179, "qbfv", 0, 127, 15, kPlaying), N(180, "qbnV", 0, 127, 20, kPlaying),
    N(181, "qbnv", 0, 127, 20, kPlaying), N(182, "qbhO", -12, 12, 0, kPlaying), // chosen
    N(183, "qbhL", 1, 127, 100, kPlaying), // chosen, hammer-on velocity
    N(184, "qbhG", 0, 999, 200, kPlaying), // range chosen, hammer-on time, ms
    N(185, "qbhM", 1, 5, 2, kPlaying), N(186, "ChPf", 0, 3, 0, kPlaying), // chosen
    N(187, "hmro", 0, 1, 1, kPlaying), // range chosen, switch
    N(188, "asmd", 0, 1, 0, kPlaying), // chosen, switch
    N(189, "elms", 0, 1, 1, kPlaying), N(190, "psiS", 0, 19, 0, kPlaying),
    N(191, "psiA", 0, 1, 0, kPlaying), // chosen, automatic position off
    N(192, "slap", 0, 1, 0, kPlaying), N(193, "TS36", 0, 1, 0, kPlaying), // chosen, switch
    N(194, "ChPo", 0, 5, 0, kPlaying), // chosen, chord position: automatic
    N(195, "ChPO", 0, 3, 0, kPlaying),
    N(196, "PFMb", 1, 6, 3, kPlaying), E(197, "PFvm", 1, 4, 1, kPlaying, kPFvmNames),
    N(198, "SRmt", 0, 5, 1, kPlaying), N(199, "SRsr", 0, 127, 0, kPlaying),
    N(200, "PFsm", 0, 1, 0, kPlaying), // chosen, switch
    N(201, "PFlg", 0, 1, 1, kPlaying), // range chosen
    N(202, "STch", 1, 16, 1, kPlaying), // chosen, channel
    N(203, "pshd", 0, 1, 0, kPlaying), // chosen, switch
    N(204, "psdl", 0, 1, 0, kPlaying), // chosen, switch
    N(205, "CHfw", 0, 1, 0, kPlaying), // chosen, switch
    N(206, "SRbv", -127, 127, 0, kPlaying), N(207, "VBv_", 0, 1, 1, kPlaying),
    N(208, "VBvu", 0, 100, 50, kPlaying), // range chosen
    N(209, "VBvl", 0, 100, 60, kPlaying), // range chosen
    N(210, "AR3v", 40, 100, 50, kPlaying), N(211, "AR2v", 0, 50, 30, kPlaying),
    N(212, "-sim", 0, 1, 0, kPlaying), // chosen, switch
    N(213, "VB2_", 0, 1, 0, kPlaying), N(214, "VB2v", 1, 127, 10, kPlaying), // range chosen
    N(215, "VB2u", -200, 200, 100, kPlaying), // range chosen
    N(216, "VB2l", -200, 200, 100, kPlaying), // range chosen
    N(217, "cccs", 0, 1, 0, kPlaying), // chosen, switch
    N(218, "cccr", 0, 1, 0, kPlaying), // chosen, switch
    N(219, "cccv", 0, 1, 0, kPlaying), // chosen
    N(220, "slvo", 0, 1, 0, kPlaying), N(221, "slvv", 1, 127, 50, kPlaying),
    N(222, "rpnO", 0, 1, 0, kPlaying), // chosen
    N(223, "rpnP", -127, 127, -5, kPlaying), // range chosen
    N(224, "mtov", 0, 1, 0, kPlaying), // chosen, switch
    N(225, "mtoV", 1, 127, 80, kPlaying), // range chosen
    N(226, "mtoA", 0, 1, 1, kPlaying), N(227, "ploF", 0, 1, 0, kPlaying), // chosen, switch
    N(228, "ploD", 0, 1, 0, kPlaying), // range chosen
    N(229, "plfT", 0, 9999, 500, kPlaying), N(230, "plfv", 0, 127, 15, kPlaying),
    N(231, "plfU", 0, 24, 2, kPlaying), // range chosen
    N(232, "plfD", 0, 24, 2, kPlaying), // range chosen
    N(233, "glso", 0, 1, 0, kPlaying), // chosen, switch
    N(234, "glft", 0, 999, 20, kPlaying), // range chosen
    N(235, "glst", 0, 999, 60, kPlaying), // range chosen
    N(236, "glct", 0, 100, 10, kPlaying), // range chosen
    N(237, "glsr", 0, 24, 5, kPlaying), // range chosen
    N(238, "Glsp", 0, 1, 0, kPlaying), // chosen, switch
    N(239, "rndm", 0, 999, 0, kPlaying), N(240, "rndv", 0, 127, 100, kPlaying),
    N(241, "slIn", 0, 1, 0, kPlaying), N(242, "slNO", 0, 1, 0, kPlaying),
    N(243, "slNr", 0, 127, 52, kPlaying, kKey), // key mark chosen
    N(244, "slNV", 0, 1, 1, kPlaying), N(245, "rhzs", 0, 1, 0, kPlaying), // chosen, switch
    N(246, "slks", 0, 4, 0, kPlaying), // default chosen
    N(247, "strk", 0, 0, 0, kPlaying), // chosen, stated range 0..0
    N(248, "Bs8M", 0, 1, 0, kPlaying), N(249, "Br8M", 0, 1, 0, kPlaying), // chosen, switch
    N(250, "hmov", 0, 1, 0, kPlaying), N(251, "hmoV", 1, 127, 100, kPlaying),
    N(252, "slsc", 0, 1, 0, kPlaying), // chosen, switch
    N(253, "aps3", 0, 1, 0, kPlaying), // chosen, switch
    N(254, "cfzp", 0, 1, 0, kPlaying), // chosen, switch
    N(255, "sfzp", 0, 1, 0, kPlaying), // chosen, switch
    N(256, "mtvl", 0, 1, 0, kPlaying), // range chosen
    N(257, "mtva", 0, 10, 3, kPlaying), // range chosen
    N(258, "mtmd", 0, 2, 0, kPlaying), // default chosen
    N(259, "mt44", 0, 1, 0, kPlaying), // chosen, switch
    N(260, "mt43", 0, 1, 0, kPlaying), // chosen, switch
    N(261, "mtpo", -12, 12, 0, kPlaying), // range chosen
    N(262, "mt4s", 0, 1, 0, kPlaying), // range chosen
    N(263, "mtss", 0, 1, 0, kPlaying), // chosen, switch
    N(264, "vbmo", 0, 1, 0, kPlaying), // range chosen
    N(265, "ftrm", 0, 1, 0, kPlaying), // chosen, switch
    N(266, "mcsl", 0, 1, 0, kPlaying), N(267, "invo", 0, 1, 0, kPlaying),
    N(268, "trvl", 0, 127, 100, kPlaying), // chosen, tremolo from this velocity
    N(269, "trvp", 0, 127, 0, kPlaying), // chosen, tremolo velocity reduction
    N(270, "trst", -1, 12, -1, kPlaying), // chosen, tremolo interval; -1 off
    N(271, "trtp", 40, 300, 120, kPlaying), // chosen, tremolo tempo
    N(272, "trdr", 0, 6, 4, kPlaying), // chosen, tremolo note value 2^n
    N(273, "trdt", 0, 1, 0, kPlaying), // chosen, switch
    N(274, "trrd", 0, 127, 10, kPlaying), N(275, "trot", 0, 1, 0, kGeneral), // chosen, switch
    N(276, "best", 0, 1, 1, kGeneral), N(277, "sfat", 0, 127, 70, kGeneral), // range chosen
    N(278, "sfpb", 0, 1, 0, kGeneral), // chosen, switch
    N(279, "sftw", 0, 2000, 200, kGeneral),
    N(280, "sftm", 0, 3810, 1000, kGeneral), // chosen, sustainer time, ms
    N(281, "sfrt", 0, 127, 64, kGeneral), // chosen
    N(282, "sfc0", 0, 1, 0, kGeneral), // default chosen
    N(283, "sfc1", 0, 1, 0, kGeneral), // default chosen
    N(284, "sfc2", 0, 1, 0, kGeneral), // default chosen
    N(285, "sfc3", 0, 1, 0, kGeneral), // default chosen
    N(286, "sfc4", 0, 1, 0, kGeneral), // default chosen
    N(287, "sfc5", 0, 1, 0, kGeneral), // default chosen
    N(288, "sfc6", 0, 1, 0, kGeneral), // default chosen
    N(289, "sfc7", 0, 1, 0, kGeneral), // default chosen
    N(290, "sfc8", 0, 1, 0, kGeneral), // default chosen
    N(291, "sfc9", 0, 1, 0, kGeneral), // default chosen
    N(292, "sfcA", 0, 1, 0, kGeneral), // default chosen
    N(293, "sfcB", 0, 1, 0, kGeneral), // default chosen
    N(294, "sfcC", 0, 1, 0, kGeneral), // default chosen
    N(295, "sfcD", 0, 1, 0, kGeneral), // default chosen
    N(296, "sfcE", 0, 1, 0, kGeneral), // default chosen
    N(297, "sfcF", 0, 1, 0, kGeneral), // default chosen
    N(298, "mvps", 0, 2, 0, kGeneral), N(299, "advc", 0, 1, 1, kGeneral), // range chosen, switch
    N(300, "rrlw", 0, 9999, 300, kGeneral), // chosen, solo chord refresh, ms
    N(301, "dmpo", 0, 1, 0, kGeneral), // chosen, switch
    N(302, "dmpV", 1, 127, 73, kGeneral), // range chosen
    N(303, "PkPs", -7, 7, 0, kGeneral), N(304, "ChSu", 0, 8, 0, kGeneral), // default chosen
    N(305, "ChAp", 0, 1, 0, kGeneral), // chosen, switch
    N(306, "ChAP", 0, 1, 0, kGeneral), // chosen, switch
    N(307, "WwCT", 0, 127, 7, kGeneral), // range chosen, controller of the wah-wah
    N(308, "AvCp", 0, 1, 0, kGeneral), // chosen, switch
    N(309, "CkTm", 0, 999, 50, kGeneral), // chosen, chucka duration, ms
    N(310, "chcn", -9999, 9999, 0, kOutput), // chosen, published counter
    N(311, "ptct", 0, 1, 0, kOutput), // chosen, switch
    N(312, "slcn", -9999, 9999, 0, kOutput), // chosen, published counter
    N(313, "ksdn", -9999, 9999, 0, kOutput),
    N(314, "kseg", -9999, 9999, 0, kOutput), // chosen, published counter
    N(315, "kslp", 0, 127, 0, kOutput), // chosen, keys held
    N(316, "sfst", 0, 1, 0, kOutput), // chosen, switch
    N(317, "sfen", 0, 1, 0, kOutput), // chosen, switch

    // Guitar model, counters, key switches, slides, keyboard zones, play modes, interval and bass modes,
    // string-key tables
    N(318, "elmd", 0, 2, 1, kOutput), // 2: the seven- to nine-string model
    N(319, "strn", 6, 9, 6, kPlaying), // chosen, strings of the model
    N(320, "KSon", 0, 1, 1, kOutput), N(321, "CdRc", 0, 1, 0, kPlaying), // chosen; the editor switches it on
    N(322, "SlOn", 0, 1, 0, kOutput), N(323, "SlSt", -5, 5, 2, kOutput), N(324, "SlTm", 40, 500, 90, kOutput),
    N(325, "KBp ", 0, 1, 1, kPlaying), N(326, "KBpl", -127, 127, 0, kPlaying), // range chosen
    N(327, "KBpr", -127, 127, 2, kPlaying), // range chosen
    E(328, "KBp#", 1, 3, 1, kPlaying, kZoneKeysNames), N(329, "KBs ", 0, 1, 1, kPlaying),
    N(330, "KBsl", -127, 127, -42, kPlaying), // range chosen
    N(331, "KBsr", -127, 127, -32, kPlaying), // range chosen
    E(332, "KBs#", 1, 3, 2, kPlaying, kZoneKeysNames), N(333, "KBb ", 0, 1, 1, kPlaying),
    N(334, "KBbl", -127, 127, -31, kPlaying), // range chosen
    N(335, "KBbr", -127, 127, -30, kPlaying), // range chosen
    E(336, "KBb#", 1, 3, 1, kPlaying, kZoneKeysNames), N(337, "KBr ", 0, 1, 1, kLayout),
    N(338, "KBrl", -127, 127, -24, kPlaying), // range chosen
    N(339, "KBrr", -127, 127, -13, kPlaying), // range chosen
    E(340, "KBr#", 1, 3, 1, kPlaying, kZoneKeysNames), N(341, "KBrv", 0, 1, 0, kPlaying), // chosen
    N(342, "KB1 ", 0, 1, 0, kPlaying), N(343, "KB1l", -127, 127, -12, kPlaying), // range chosen
    N(344, "KB1r", -127, 127, -7, kPlaying), // range chosen
    E(345, "KB1#", 1, 3, 1, kPlaying, kZoneKeysNames), N(346, "KB2 ", 0, 1, 0, kPlaying),
    N(347, "KB2l", -127, 127, -6, kPlaying), // range chosen
    N(348, "KB2r", -127, 127, 96, kPlaying), // range chosen
    E(349, "KB2#", 1, 3, 1, kPlaying, kZoneKeysNames), N(350, "KBk ", 0, 1, 0, kPlaying),
    N(351, "KBkl", -127, 127, -31, kPlaying), // range chosen
    N(352, "KBkr", -127, 127, -13, kPlaying), // range chosen
    E(353, "KBk#", 1, 3, 1, kPlaying, kZoneKeysNames), N(354, "KBa ", 0, 1, 1, kPlaying),
    N(355, "KBal", -127, 127, -1, kPlaying), // range chosen
    N(356, "KBar", -127, 127, 0, kPlaying), // range chosen
    E(357, "KBa#", 1, 3, 2, kPlaying, kZoneKeysNames), N(358, "rhsl", 0, 1, 0, kPlaying), // chosen, switch
    N(359, "rhhm", 0, 1, 1, kPlaying), N(360, "hmam", 0, 1, 0, kPlaying),
    N(361, "lhhr", 0, 1, 0, kPlaying), // chosen, switch
    N(362, "mdsL", 0, 10, 0, kPlaying), // chosen, play mode kept for the Joystick mode
    N(363, "mdjs", 0, 4, 0, kPlaying), N(364, "mdsl", 0, 10, 0, kPlaying),
    N(365, "slst", 0, 1, 0, kPlaying), // chosen, switch
    N(366, "ssdy", 0, 999, 20, kPlaying), // range chosen, smart-strum key delay, ms
    N(367, "intm", 0, 8, 0, kPlaying), N(368, "stac", 0, 1, 0, kPlaying), N(369, "lhar", 0, 1, 0, kPlaying),
    N(370, "lars", 0, 1, 0, kPlaying), // chosen, switch
    N(371, "larS", 1, 6, 1, kPlaying), // default chosen
    N(372, "larp", 0, 1, 0, kPlaying), // chosen, switch
    N(373, "lar2", 0, 1, 0, kPlaying), // chosen, switch
    N(374, "larv", 0, 1, 0, kPlaying), // chosen, switch
    N(375, "bsmd", 0, 1, 0, kPlaying), N(376, "bsmD", 0, 1, 0, kPlaying), N(377, "bstr", 0, 1, 0, kPlaying),
    N(378, "trob", 0, 1, 0, kPlaying), // chosen, switch
    N(379, "bslg", 0, 1, 0, kPlaying), // chosen, switch
    N(380, "lg+ ", 0, 1, 0, kPlaying), // chosen, switch
    N(381, "nwlg", 0, 1, 0, kPlaying), // chosen, switch
    N(382, "1nlg", 0, 1, 0, kPlaying), // chosen, switch
    N(383, "b2md", 0, 1, 1, kPlaying), N(384, "b2sm", 0, 1, 1, kPlaying), // range chosen
    N(385, "---1", 0, 1, 0, kPlaying), // chosen, switch
    N(386, "blsm", 0, 1, 0, kPlaying), N(387, "blml", 0, 1, 0, kPlaying), N(388, "blbk", 0, 1, 0, kPlaying),
    N(389, "tbmo", 0, 1, 0, kPlaying), // chosen, switch
    N(390, "tbmf", 0, 1, 0, kPlaying), // chosen, switch
    N(391, "hold", 0, 1, 0, kPlaying), // chosen, switch
    N(392, "dh1n", 0, 1, 0, kPlaying), // chosen, switch
    N(393, "mono", 0, 1, 0, kPlaying), // chosen, switch
    N(394, "mon2", 0, 1, 0, kPlaying), // chosen, switch
    N(395, "mfst", 0, 1, 0, kPlaying), // chosen, switch
    N(396, "obsm", 0, 1, 0, kPlaying), N(397, "hld ", 0, 1, 0, kPlaying), // chosen, switch
    N(398, "hlbk", 0, 1, 0, kPlaying), // chosen, switch
    N(399, "chcr", 0, 1, 0, kPlaying), // chosen, switch
    N(400, "srtm", 0, 1, 0, kPlaying), N(401, "altb", 0, 1, 0, kPlaying), // chosen, switch
    N(402, "altt", 0, 1, 0, kPlaying), // chosen, switch
    N(403, "alt1", 0, 127, 88, kPlaying, kKey), // key mark chosen
    N(404, "alt2", 0, 127, 89, kPlaying, kKey), // chosen, key of alternation B, side 2, key mark chosen
    N(405, "altT", 0, 999, 40, kPlaying), N(406, "altM", 0, 999, 200, kPlaying),
    N(407, "usvc", 0, 1, 0, kPlaying), // chosen, switch
    N(408, "alts", 0, 1, 0, kPlaying), N(409, "skpa", 0, 1, 0, kPlaying), // chosen, switch
    N(410, "parT", 0, 999, 0, kPlaying), // chosen, pick-chord tempo off
    N(411, "skpc", 0, 1, 0, kPlaying), // chosen, switch
    N(412, "skpB", 0, 1, 0, kPlaying), // chosen, switch
    N(413, "skpC", 0, 1, 0, kPlaying), // chosen, switch
    N(414, "skp0", 0, 1, 0, kPlaying), // chosen, switch
    N(415, "skp1", 0, 1, 0, kPlaying), // chosen, switch
    N(416, "skp2", 0, 1, 0, kPlaying), // chosen, switch
    N(417, "skp3", 0, 1, 0, kPlaying), // chosen, switch
    N(418, "skp4", 0, 1, 0, kPlaying), // chosen, switch
    N(419, "skp5", 0, 1, 0, kPlaying), // chosen, switch
    N(420, "skp6", 0, 1, 0, kPlaying), // chosen, switch
    N(421, "skp7", 0, 1, 0, kPlaying), // chosen, switch
    N(422, "skp8", 0, 1, 0, kPlaying), // chosen, switch
    N(423, "skp9", 0, 1, 0, kPlaying), // chosen, switch
    N(424, "skpA", 0, 1, 0, kPlaying), // chosen, switch
    N(425, "skb1", 0, 1, 0, kPlaying), // chosen, switch
    N(426, "sk1B", 0, 1, 0, kPlaying), // chosen, switch
    N(427, "sk1C", 0, 1, 0, kPlaying), // chosen, switch
    N(428, "sk10", 0, 1, 0, kPlaying), // chosen, switch
    N(429, "sk11", 0, 1, 0, kPlaying), // chosen, switch
    N(430, "sk12", 0, 1, 0, kPlaying), // chosen, switch
    N(431, "sk13", 0, 1, 0, kPlaying), // chosen, switch
    N(432, "sk14", 0, 1, 0, kPlaying), // chosen, switch
    N(433, "sk15", 0, 1, 0, kPlaying), // chosen, switch
    N(434, "sk16", 0, 1, 0, kPlaying), // chosen, switch
    N(435, "sk17", 0, 1, 0, kPlaying), // chosen, switch
    N(436, "sk18", 0, 1, 0, kPlaying), // chosen, switch
    N(437, "sk19", 0, 1, 0, kPlaying), // chosen, switch
    N(438, "sk1A", 0, 1, 0, kPlaying), // chosen, switch
    N(439, "skb2", 0, 1, 0, kPlaying), // chosen, switch
    N(440, "sk2B", 0, 1, 0, kPlaying), // chosen, switch
    N(441, "sk2C", 0, 1, 0, kPlaying), // chosen, switch
    N(442, "sk20", 0, 1, 0, kPlaying), // chosen, switch
    N(443, "sk21", 0, 1, 0, kPlaying), // chosen, switch
    N(444, "sk22", 0, 1, 0, kPlaying), // chosen, switch
    N(445, "sk23", 0, 1, 0, kPlaying), // chosen, switch
    N(446, "sk24", 0, 1, 0, kPlaying), // chosen, switch
    N(447, "sk25", 0, 1, 0, kPlaying), // chosen, switch
    N(448, "sk26", 0, 1, 0, kPlaying), // chosen, switch
    N(449, "sk27", 0, 1, 0, kPlaying), // chosen, switch
    N(450, "sk28", 0, 1, 0, kPlaying), // chosen, switch
    N(451, "sk29", 0, 1, 0, kPlaying), // chosen, switch
    N(452, "sk2A", 0, 1, 0, kPlaying), // chosen, switch
    N(453, "blst", -127, 127, 0, kPlaying), N(454, "c1on", 0, 1, 0, kPlaying), // chosen
    N(455, "c1ky", 0, 127, 90, kPlaying, kKey), // range chosen
    N(456, "c1tr", -24, 24, -1, kPlaying), // range chosen
    N(457, "c2on", 0, 1, 0, kPlaying), // chosen
    N(458, "c2ky", 0, 127, 87, kPlaying, kKey), // range chosen
    N(459, "c2tr", -24, 24, -1, kPlaying), // range chosen

    // Twenty percussion notes: on, key, note, channel, chord flag, pedal flag, curve
    N(460, "t1on", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(461, "t1ky", 0, 127, 36, kPlaying, kKey), // chosen, key
    N(462, "t1ou", 0, 127, 36, kPlaying), // chosen, note
    N(463, "t1ch", 1, 16, 10, kPlaying), // chosen, channel
    N(464, "t1cd", 0, 1, 0, kPlaying), // chosen
    N(465, "t1vl", 0, 1, 0, kPlaying), // chosen
    N(466, "t1cv", 0, 17, 0, kPlaying), // chosen, curve
    N(467, "t2on", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(468, "t2ky", 0, 127, 37, kPlaying, kKey), // chosen, key
    N(469, "t2ou", 0, 127, 37, kPlaying), // chosen, note
    N(470, "t2ch", 1, 16, 10, kPlaying), // chosen, channel
    N(471, "t2cd", 0, 1, 0, kPlaying), // chosen
    N(472, "t2vl", 0, 1, 0, kPlaying), // chosen
    N(473, "t2cv", 0, 17, 0, kPlaying), // chosen, curve
    N(474, "t3on", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(475, "t3ky", 0, 127, 38, kPlaying, kKey), // chosen, key
    N(476, "t3ou", 0, 127, 38, kPlaying), // chosen, note
    N(477, "t3ch", 1, 16, 10, kPlaying), // chosen, channel
    N(478, "t3cd", 0, 1, 0, kPlaying), // chosen
    N(479, "t3vl", 0, 1, 0, kPlaying), // chosen
    N(480, "t3cv", 0, 17, 0, kPlaying), // chosen, curve
    N(481, "t4on", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(482, "t4ky", 0, 127, 39, kPlaying, kKey), // chosen, key
    N(483, "t4ou", 0, 127, 39, kPlaying), // chosen, note
    N(484, "t4ch", 1, 16, 10, kPlaying), // chosen, channel
    N(485, "t4cd", 0, 1, 0, kPlaying), // chosen
    N(486, "t4vl", 0, 1, 0, kPlaying), // chosen
    N(487, "t4cv", 0, 17, 0, kPlaying), // chosen, curve
    N(488, "t5on", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(489, "t5ky", 0, 127, 40, kPlaying, kKey), // chosen, key
    N(490, "t5ou", 0, 127, 40, kPlaying), // chosen, note
    N(491, "t5ch", 1, 16, 10, kPlaying), // chosen, channel
    N(492, "t5cd", 0, 1, 0, kPlaying), // chosen
    N(493, "t5vl", 0, 1, 0, kPlaying), // chosen
    N(494, "t5cv", 0, 17, 0, kPlaying), // chosen, curve
    N(495, "t6on", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(496, "t6ky", 0, 127, 41, kPlaying, kKey), // chosen, key
    N(497, "t6ou", 0, 127, 41, kPlaying), // chosen, note
    N(498, "t6ch", 1, 16, 10, kPlaying), // chosen, channel
    N(499, "t6cd", 0, 1, 0, kPlaying), // chosen
    N(500, "t6vl", 0, 1, 0, kPlaying), // chosen
    N(501, "t6cv", 0, 17, 0, kPlaying), // chosen, curve
    N(502, "t7on", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(503, "t7ky", 0, 127, 42, kPlaying, kKey), // chosen, key
    N(504, "t7ou", 0, 127, 42, kPlaying), // chosen, note
    N(505, "t7ch", 1, 16, 10, kPlaying), // chosen, channel
    N(506, "t7cd", 0, 1, 0, kPlaying), // chosen
    N(507, "t7vl", 0, 1, 0, kPlaying), // chosen
    N(508, "t7cv", 0, 17, 0, kPlaying), // chosen, curve
    N(509, "t8on", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(510, "t8ky", 0, 127, 43, kPlaying, kKey), // chosen, key
    N(511, "t8ou", 0, 127, 43, kPlaying), // chosen, note
    N(512, "t8ch", 1, 16, 10, kPlaying), // chosen, channel
    N(513, "t8cd", 0, 1, 0, kPlaying), // chosen
    N(514, "t8vl", 0, 1, 0, kPlaying), // chosen
    N(515, "t8cv", 0, 17, 0, kPlaying), // chosen, curve
    N(516, "t9on", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(517, "t9ky", 0, 127, 44, kPlaying, kKey), // chosen, key
    N(518, "t9ou", 0, 127, 44, kPlaying), // chosen, note
    N(519, "t9ch", 1, 16, 10, kPlaying), // chosen, channel
    N(520, "t9cd", 0, 1, 0, kPlaying), // chosen
    N(521, "t9vl", 0, 1, 0, kPlaying), // chosen
    N(522, "t9cv", 0, 17, 0, kPlaying), // chosen, curve
    N(523, "t0on", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(524, "t0ky", 0, 127, 45, kPlaying, kKey), // chosen, key
    N(525, "t0ou", 0, 127, 45, kPlaying), // chosen, note
    N(526, "t0ch", 1, 16, 10, kPlaying), // chosen, channel
    N(527, "t0cd", 0, 1, 0, kPlaying), // chosen
    N(528, "t0vl", 0, 1, 0, kPlaying), // chosen
    N(529, "t0cv", 0, 17, 0, kPlaying), // chosen, curve
    N(530, "tAon", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(531, "tAky", 0, 127, 46, kPlaying, kKey), // chosen, key
    N(532, "tAou", 0, 127, 46, kPlaying), // chosen, note
    N(533, "tAch", 1, 16, 10, kPlaying), // chosen, channel
    N(534, "tAcd", 0, 1, 0, kPlaying), // chosen
    N(535, "tAvl", 0, 1, 0, kPlaying), // chosen
    N(536, "tAcv", 0, 17, 0, kPlaying), // chosen, curve
    N(537, "tBon", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(538, "tBky", 0, 127, 47, kPlaying, kKey), // chosen, key
    N(539, "tBou", 0, 127, 47, kPlaying), // chosen, note
    N(540, "tBch", 1, 16, 10, kPlaying), // chosen, channel
    N(541, "tBcd", 0, 1, 0, kPlaying), // chosen
    N(542, "tBvl", 0, 1, 0, kPlaying), // chosen
    N(543, "tBcv", 0, 17, 0, kPlaying), // chosen, curve
    N(544, "tCon", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(545, "tCky", 0, 127, 48, kPlaying, kKey), // chosen, key
    N(546, "tCou", 0, 127, 48, kPlaying), // chosen, note
    N(547, "tCch", 1, 16, 10, kPlaying), // chosen, channel
    N(548, "tCcd", 0, 1, 0, kPlaying), // chosen
    N(549, "tCvl", 0, 1, 0, kPlaying), // chosen
    N(550, "tCcv", 0, 17, 0, kPlaying), // chosen, curve
    N(551, "tDon", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(552, "tDky", 0, 127, 49, kPlaying, kKey), // chosen, key
    N(553, "tDou", 0, 127, 49, kPlaying), // chosen, note
    N(554, "tDch", 1, 16, 10, kPlaying), // chosen, channel
    N(555, "tDcd", 0, 1, 0, kPlaying), // chosen
    N(556, "tDvl", 0, 1, 0, kPlaying), // chosen
    N(557, "tDcv", 0, 17, 0, kPlaying), // chosen, curve
    N(558, "tEon", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(559, "tEky", 0, 127, 50, kPlaying, kKey), // chosen, key
    N(560, "tEou", 0, 127, 50, kPlaying), // chosen, note
    N(561, "tEch", 1, 16, 10, kPlaying), // chosen, channel
    N(562, "tEcd", 0, 1, 0, kPlaying), // chosen
    N(563, "tEvl", 0, 1, 0, kPlaying), // chosen
    N(564, "tEcv", 0, 17, 0, kPlaying), // chosen, curve
    N(565, "tFon", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(566, "tFky", 0, 127, 51, kPlaying, kKey), // chosen, key
    N(567, "tFou", 0, 127, 51, kPlaying), // chosen, note
    N(568, "tFch", 1, 16, 10, kPlaying), // chosen, channel
    N(569, "tFcd", 0, 1, 0, kPlaying), // chosen
    N(570, "tFvl", 0, 1, 0, kPlaying), // chosen
    N(571, "tFcv", 0, 17, 0, kPlaying), // chosen, curve
    N(572, "tGon", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(573, "tGky", 0, 127, 52, kPlaying, kKey), // chosen, key
    N(574, "tGou", 0, 127, 52, kPlaying), // chosen, note
    N(575, "tGch", 1, 16, 10, kPlaying), // chosen, channel
    N(576, "tGcd", 0, 1, 0, kPlaying), // chosen
    N(577, "tGvl", 0, 1, 0, kPlaying), // chosen
    N(578, "tGcv", 0, 17, 0, kPlaying), // chosen, curve
    N(579, "tHon", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(580, "tHky", 0, 127, 53, kPlaying, kKey), // chosen, key
    N(581, "tHou", 0, 127, 53, kPlaying), // chosen, note
    N(582, "tHch", 1, 16, 10, kPlaying), // chosen, channel
    N(583, "tHcd", 0, 1, 0, kPlaying), // chosen
    N(584, "tHvl", 0, 1, 0, kPlaying), // chosen
    N(585, "tHcv", 0, 17, 0, kPlaying), // chosen, curve
    N(586, "tIon", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(587, "tIky", 0, 127, 54, kPlaying, kKey), // chosen, key
    N(588, "tIou", 0, 127, 54, kPlaying), // chosen, note
    N(589, "tIch", 1, 16, 10, kPlaying), // chosen, channel
    N(590, "tIcd", 0, 1, 0, kPlaying), // chosen
    N(591, "tIvl", 0, 1, 0, kPlaying), // chosen
    N(592, "tIcv", 0, 17, 0, kPlaying), // chosen, curve
    N(593, "tJon", 0, 1, 0, kPlaying), // chosen, percussion slot off
    N(594, "tJky", 0, 127, 55, kPlaying, kKey), // chosen, key
    N(595, "tJou", 0, 127, 55, kPlaying), // chosen, note
    N(596, "tJch", 1, 16, 10, kPlaying), // chosen, channel
    N(597, "tJcd", 0, 1, 0, kPlaying), // chosen
    N(598, "tJvl", 0, 1, 0, kPlaying), // chosen
    N(599, "tJcv", 0, 17, 0, kPlaying), // chosen, curve
    N(600, "tmtr", -127, 127, 0, kPlaying), // chosen, percussion transposition

    // Voicing, fret and release noises, modulation, breath and bender, sustain pedal, aftertouch, volume
    // pedal
    E(601, "admd", 1, 3, 3, kPlaying, kadmdNames), N(602, "advn", 0, 1, 0, kPlaying), // chosen
    N(603, "voad", 0, 3, 0, kPlaying), // chosen
    N(604, "bsrg", 0, 127, 54, kPlaying, kKey), // range chosen, key mark chosen
    N(605, "bsad", -24, 24, 4, kPlaying), N(606, "rnge", 0, 127, 127, kPlaying), // range chosen
    E(607, "vcb5", 1, 2, 1, kPlaying, kvcb5Names), // default chosen
    N(608, "vcb2", 0, 1, 0, kPlaying), // chosen
    N(609, "vccr", 0, 1, 0, kPlaying), // chosen
    N(610, "crvl", 0, 12, 1, kPlaying), // range chosen
    N(611, "ainl", 0, 127, 64, kPlaying, kKey), // range chosen, key mark chosen
    N(612, "ainr", 0, 127, 72, kPlaying, kKey), // range chosen, key mark chosen
    N(613, "vcD7", 0, 1, 0, kPlaying), // chosen
    N(614, "vcd7", 0, 1, 0, kPlaying), // chosen
    N(615, "vcd5", 0, 1, 0, kPlaying), // chosen
    N(616, "vcd3", 0, 1, 0, kPlaying), // chosen
    N(617, "albs", 0, 1, 0, kPlaying), // chosen
    N(618, "hrar", 0, 1, 0, kPlaying), // chosen
    N(619, "tmpo", 0, 1, 0, kPlaying), // chosen
    N(620, "frns", 0, 1, 0, kPlaying), N(621, "frrl", 0, 127, 60, kPlaying, kKey), // range chosen
    N(622, "frrh", 0, 127, 79, kPlaying, kKey), // range chosen
    N(623, "frvl", 1, 127, 60, kPlaying), // chosen, fret-noise velocity, low
    N(624, "frvh", 1, 127, 90, kPlaying), // chosen, fret-noise velocity, high
    N(625, "frch", 1, 16, 7, kPlaying), // range chosen
    N(626, "frtr", -127, 127, 0, kPlaying), // chosen
    N(627, "frln", 0, 9999, 200, kPlaying), N(628, "rnon", 0, 1, 0, kPlaying),
    N(629, "rnch", 1, 16, 7, kPlaying), // range chosen
    N(630, "rnvp", -127, 127, 0, kPlaying), // chosen
    N(631, "rnvP", 1, 100, 100, kPlaying), E(632, "Mdfn", 0, 4, 1, kPlaying, kMdfnNames),
    N(633, "mdrg", 0, 12, 2, kPlaying), // default chosen
    N(634, "mdrG", -10, 4, 0, kPlaying), // default chosen
    N(635, "mdlh", 0, 1, 0, kPlaying), // chosen
    N(636, "mdrh", 0, 1, 1, kPlaying), // chosen, right hand follows the wheel
    E(637, "Brfn", 0, 5, 2, kPlaying, kBrfnNames), E(638, "BrFn", -1, 5, -1, kPlaying, kBrFnNames),
    N(639, "brrg", 1, 12, 2, kPlaying), N(640, "brRg", 0, 12, 0, kPlaying), // id as the editor parameters give it
    N(641, "brrG", -10, 4, 0, kPlaying), N(642, "brRG", -11, 4, -11, kPlaying), // id as the editor parameters give it
    N(643, "brlh", 0, 1, 0, kPlaying), // chosen
    N(644, "brrh", 0, 1, 1, kPlaying), // chosen, right hand follows the breath
    N(645, "brzz", 0, 8191, 0, kPlaying), // default chosen
    N(646, "bror", 0, 12, 2, kPlaying), N(647, "bkon", 0, 2, 0, kPlaying), // range chosen
    N(648, "bkvL", 1, 127, 110, kPlaying), // range chosen
    N(649, "bktM", 0, 9999, 100, kPlaying), // range chosen
    N(650, "bkvA", 0, 12, 2, kPlaying), // range chosen
    N(651, "bkdL", 0, 9999, 20, kPlaying), // range chosen
    N(652, "bkvl", 1, 127, 110, kPlaying), // range chosen
    N(653, "bktm", 0, 9999, 100, kPlaying), // range chosen
    N(654, "bkva", 0, 12, 2, kPlaying), // range chosen
    N(655, "bkdl", 0, 9999, 20, kPlaying), // range chosen
    N(656, "bkcv", -20, 20, 0, kPlaying), // default chosen
    N(657, "supl", 0, 1, 0, kPlaying), // chosen, switch
    N(658, "susl", 0, 1, 0, kPlaying), // chosen, switch
    N(659, "susr", 0, 1, 0, kPlaying), // chosen, switch
    N(660, "sush", 0, 1, 0, kPlaying), // chosen, switch
    N(661, "susu", 0, 1, 0, kPlaying), // chosen, switch
    N(662, "sulb", 0, 1, 0, kPlaying), // chosen, switch
    N(663, "suls", 0, 1, 0, kPlaying), // chosen, switch
    N(664, "sulm", 0, 1, 0, kPlaying), // chosen, switch
    N(665, "sunc", 0, 1, 0, kPlaying), // chosen, switch
    N(666, "sudd", 0, 1, 0, kPlaying), // chosen, switch
    N(667, "2trs", 0, 1, 0, kPlaying), // chosen, switch
    N(668, "susp", 0, 1, 0, kPlaying), N(669, "susv", 1, 127, 110, kPlaying),
    N(670, "ssst", 30, 500, 150, kPlaying), N(671, "smop", 0, 1, 0, kPlaying), // chosen, switch
    N(672, "Supl", 0, 1, 0, kPlaying), // chosen, switch
    N(673, "Sunc", 0, 1, 0, kPlaying), // chosen, switch
    N(674, "Sudd", 0, 1, 0, kPlaying), // chosen, switch
    E(675, "atmd", 0, 5, 1, kPlaying, katmdNames), N(676, "atmi", 0, 5, 1, kPlaying), // chosen
    N(677, "atrg", 0, 10, 0, kPlaying), // range chosen
    N(678, "vmrg", 0, 12, 3, kPlaying), N(679, "vmdr", 0, 12, 3, kPlaying),
    N(680, "vmpr", 0, 1, 0, kPlaying), // chosen, switch
    N(681, "vmmx", 0, 1, 0, kPlaying), // chosen, switch
    N(682, "vmov", 0, 1, 0, kPlaying), // chosen, switch
    N(683, "vmfl", 0, 127, 0, kPlaying), // chosen
    N(684, "vmfh", 0, 127, 127, kPlaying), // chosen
    N(685, "vmct", 0, 127, 74, kPlaying), // range chosen
    N(686, "vmrs", 0, 127, 64, kPlaying), // chosen
    N(688, "pdal", 0, 1, 0, kPlaying), N(689, "Pdal", 0, 1, 0, kPlaying),

    // Input, output transposition and curves, synthesiser set-up, right-hand effects, harmonics channels
    N(690, "thru", 0, 1, 0, kPlaying), // chosen, switch
    N(691, "altr", -127, 127, 0, kPlaying), // default chosen
    N(692, "inch", 0, 16, 0, kPlaying), // chosen, input channel; 0 all
    N(693, "intr", -127, 127, 0, kPlaying), // default chosen
    N(694, "incv", 0, 17, 0, kPlaying), // chosen
    N(695, "outr", -127, 127, 0, kGeneral), N(696, "oucv", 0, 17, 0, kGeneral), // chosen
    N(697, "ddch", 1, 16, 16, kGeneral), // range chosen
    N(698, "ddtr", -127, 127, 0, kGeneral), // range chosen
    N(699, "ddcv", 0, 17, 0, kGeneral), // chosen
    E(700, "symd", 1, 3, 1, kGeneral, ksymdNames), N(701, "sngn", -1, 29, -1, kGeneral), // -1 no song
    N(702, "bank", 0, 9, 0, kGeneral), N(703, "prog", 0, 127, 0, kGeneral),
    N(704, "chgl", 1, 16, 1, kGeneral), // chosen
    N(705, "srch", 0, 16, 0, kGeneral), N(706, "srcH", 0, 16, 0, kGeneral),
    N(707, "mfch", 0, 16, 0, kGeneral), N(708, "mftr", -127, 127, 0, kGeneral), // chosen
    N(709, "mfcv", 0, 17, 0, kGeneral), // chosen
    N(710, "s0cv", 0, 17, 0, kGeneral), // chosen, string curve
    N(711, "s1cv", 0, 17, 0, kGeneral), // chosen, string curve
    N(712, "s2cv", 0, 17, 0, kGeneral), // chosen, string curve
    N(713, "s3cv", 0, 17, 0, kGeneral), // chosen, string curve
    N(714, "s4cv", 0, 17, 0, kGeneral), // chosen, string curve
    N(715, "s5cv", 0, 17, 0, kGeneral), // chosen, string curve
    N(716, "s6cv", 0, 17, 0, kGeneral), // chosen, string curve
    N(717, "rhc0", 1, 16, 16, kGeneral), N(718, "rhch", 0, 16, 0, kGeneral), // chosen
    N(719, "rhtr", -127, 127, 0, kGeneral), N(720, "rhcv", 0, 17, 0, kGeneral),
    N(721, "hmo1", -1, 41, 0, kGeneral), // range chosen, right-hand effect: none
    N(722, "hmo2", -1, 41, 0, kGeneral), // range chosen, right-hand effect: none
    N(723, "hmo3", -1, 41, 0, kGeneral), // range chosen, right-hand effect: none
    N(724, "hmo4", -1, 41, 0, kGeneral), // range chosen, right-hand effect: none
    N(725, "hmog", -1, 41, 1, kGeneral), // range chosen, the sustain pedal's switch effect
    N(726, "hms1", 0, 1, 0, kGeneral), // chosen
    N(727, "hms2", 0, 1, 0, kGeneral), // chosen
    N(728, "hms3", 0, 1, 0, kGeneral), // chosen
    N(729, "hms4", 0, 1, 0, kGeneral), // chosen
    N(730, "hmsg", 0, 1, 0, kGeneral), // chosen
    N(731, "hmc1", 1, 16, 2, kGeneral), N(732, "hmc2", 1, 16, 4, kGeneral),
    N(733, "hmc3", 1, 16, 6, kGeneral), N(734, "hmc4", 1, 16, 8, kGeneral),
    N(735, "hmc5", 1, 16, 3, kGeneral), N(736, "hmc6", 1, 16, 3, kGeneral),
    N(737, "hmc7", 1, 16, 3, kGeneral), N(738, "hmc8", 1, 16, 3, kGeneral),
    N(739, "hm5s", 0, 1, 0, kGeneral), // chosen
    N(740, "hmel", 0, 1, 0, kGeneral), // chosen
    N(741, "hmtr", -127, 127, 0, kGeneral), N(742, "hmcv", 0, 17, 0, kGeneral),
    N(743, "frcv", 0, 17, 17, kGeneral), // range chosen
    N(744, "obcv", 0, 17, 0, kGeneral), // chosen
    N(745, "oscv", 0, 17, 0, kGeneral), // chosen
    N(746, "mpch", 0, 16, 0, kGeneral), // chosen

    // The 42 key-switch effects: manual switch and three parameters
    N(747, "F00L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(748, "F00M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(749, "F00N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(750, "F00O", -9999, 9999, 0, kGeneral), N(751, "F01L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(752, "F01M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(753, "F01N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(754, "F01O", -9999, 9999, 0, kGeneral), N(755, "F02L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(756, "F02M", 0, 128, 128, kGeneral), N(757, "F02N", 0, 4, 2, kGeneral),
    N(758, "F02O", -9999, 9999, 0, kGeneral), N(759, "F03L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(760, "F03M", 0, 1, 0, kGeneral), N(761, "F03N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(762, "F03O", -9999, 9999, 0, kGeneral), N(763, "F04L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(764, "F04M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(765, "F04N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(766, "F04O", -9999, 9999, 0, kGeneral), N(767, "F05L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(768, "F05M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(769, "F05N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(770, "F05O", -9999, 9999, 0, kGeneral), N(771, "F06L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(772, "F06M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(773, "F06N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(774, "F06O", -9999, 9999, 0, kGeneral), N(775, "F07L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(776, "F07M", 0, 48, 2, kGeneral), N(777, "F07N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(778, "F07O", -9999, 9999, 0, kGeneral), N(779, "F08L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(780, "F08M", 0, 48, 5, kGeneral), N(781, "F08N", 30, 150, 45, kGeneral),
    N(782, "F08O", -9999, 9999, 0, kGeneral), N(783, "F09L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(784, "F09M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(785, "F09N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(786, "F09O", -9999, 9999, 0, kGeneral), N(787, "F10L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(788, "F10M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(789, "F10N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(790, "F10O", -9999, 9999, 0, kGeneral), N(791, "F11L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(792, "F11M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(793, "F11N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(794, "F11O", -9999, 9999, 0, kGeneral), N(795, "F12L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(796, "F12M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(797, "F12N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(798, "F12O", -9999, 9999, 0, kGeneral), N(799, "F13L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(800, "F13M", 0, 9, 4, kGeneral), N(801, "F13N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(802, "F13O", -9999, 9999, 0, kGeneral), N(803, "F14L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(804, "F14M", 0, 9, 4, kGeneral), N(805, "F14N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(806, "F14O", -9999, 9999, 0, kGeneral), N(807, "F15L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(808, "F15M", 1, 12, 1, kGeneral), N(809, "F15N", 0, 9, 4, kGeneral),
    N(810, "F15O", -9999, 9999, 0, kGeneral), N(811, "F16L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(812, "F16M", 1, 12, 1, kGeneral), N(813, "F16N", 0, 9, 4, kGeneral),
    N(814, "F16O", -9999, 9999, 0, kGeneral), N(815, "F17L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(816, "F17M", 1, 12, 2, kGeneral), N(817, "F17N", 40, 500, 90, kGeneral),
    N(818, "F17O", -9999, 9999, 0, kGeneral), N(819, "F18L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(820, "F18M", 1, 12, 2, kGeneral), N(821, "f18N", 200, 2000, 300, kGeneral),
    N(822, "F18O", -9999, 9999, 0, kGeneral), N(823, "F19L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(824, "F19M", 1, 12, 3, kGeneral),
    N(825, "F19N", 40, 500, 120,
        kGeneral), // range chosen, the stated 200..500 would not hold the stated default 120
    N(826, "F19O", -9999, 9999, 0, kGeneral), N(827, "F20L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(828, "F20M", 1, 12, 3, kGeneral), N(829, "f20N", 200, 2000, 300, kGeneral),
    N(830, "F20O", -9999, 9999, 0, kGeneral), N(831, "F21L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(832, "F21M", 1, 2, 2, kGeneral), N(833, "F21N", 100, 800, 200, kGeneral),
    N(834, "F21O", -9999, 9999, 0, kGeneral), N(835, "F22L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(836, "F22M", 1, 2, 1, kGeneral), N(837, "F22N", 100, 800, 200, kGeneral),
    N(838, "F22O", -9999, 9999, 0, kGeneral), N(839, "F23L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(840, "F23M", 1, 2, 2, kGeneral), N(841, "F23N", 100, 800, 200, kGeneral),
    N(842, "F23O", -9999, 9999, 0, kGeneral), N(843, "F24L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(844, "F24M", 1, 2, 2, kGeneral), N(845, "F24N", 100, 800, 200, kGeneral),
    N(846, "F24O", -9999, 9999, 0, kGeneral), N(847, "F25L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(848, "F25M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(849, "F25N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(850, "F25O", -9999, 9999, 0, kGeneral), N(851, "F26L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(852, "F26M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(853, "F26N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(854, "F26O", -9999, 9999, 0, kGeneral), N(855, "F27L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(856, "F27M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(857, "F27N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(858, "F27O", -9999, 9999, 0, kGeneral), N(859, "F28L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(860, "F28M", 300, 2000, 1000, kGeneral),
    N(861, "F28N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(862, "F28O", -9999, 9999, 0, kGeneral), N(863, "F29L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(864, "F29M", 0, 11, 2, kGeneral), N(865, "F29N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(866, "F29O", -9999, 9999, 0, kGeneral), N(867, "F30L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(868, "F30M", -1, 21, -1, kGeneral), N(869, "F30N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(870, "F30O", -9999, 9999, 0, kGeneral), N(871, "F31L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(872, "F31M", -7, 7, 0, kGeneral), N(873, "F31N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(874, "F31O", -9999, 9999, 0, kGeneral), N(875, "F32L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(876, "F32M", 0, 3, 0, kGeneral), N(877, "F32N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(878, "F32O", -9999, 9999, 0, kGeneral), N(879, "F33L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(880, "F33M", 0, 5, 1, kGeneral), N(881, "F33N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(882, "F33O", -9999, 9999, 0, kGeneral), N(883, "F34L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(884, "F34M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(885, "F34N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(886, "F34O", -9999, 9999, 0, kGeneral), N(887, "F35L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(888, "F35M", 1, 127, 80, kGeneral), N(889, "F35N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(890, "F35O", -9999, 9999, 0, kGeneral), N(891, "F36L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(892, "F36M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(893, "F36N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(894, "F36O", -9999, 9999, 0, kGeneral), N(895, "F37L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(896, "F37M", 0, 6, 0, kGeneral), N(897, "F37N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(898, "F37O", -9999, 9999, 0, kGeneral), N(899, "F38L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(900, "F38M", 0, 2, 0, kGeneral), N(901, "F38N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(902, "F38O", -9999, 9999, 0, kGeneral), N(903, "F39L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(904, "F39M", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(905, "F39N", 0, 127, 0, kGeneral), // chosen, unused parameter
    N(906, "F39O", -9999, 9999, 0, kGeneral), N(907, "F40L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(908, "F40M", -3, 3, 1, kGeneral), N(909, "F40N", -12, 12, 0, kGeneral),
    N(910, "F40O", -9999, 9999, 0, kGeneral), N(911, "F41L", 0, 1, 0, kGeneral), // chosen, manual switch off
    N(912, "F41M", -3, 3, 1, kGeneral), N(913, "F41N", -12, 12, 0, kGeneral),
    N(914, "F41O", -9999, 9999, 0, kGeneral),

    // Controller effects: zone velocities and 37 slots of nine knobs
    P(915, "CTRL", kGeneral), N(916, "CVlU", 1, 127, 120, kGeneral),
    N(917, "CVlD", 1, 127, 90, kGeneral), // range chosen, velocity-down switch below 90
    N(918, "C00F", -5, 41, 0, kPlaying), N(919, "C00O", 0, 1, 0, kPlaying), // chosen, slot off
    N(920, "C00T", -1, 2147483647, -1, kOutput), N(921, "C00G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(922, "C00D", 0, 1, 1, kPlaying), N(923, "C00K", 0, 1, 1, kPlaying),
    N(924, "C00P", -9999, 9999, 0, kPlaying), N(925, "C00Q", -9999, 9999, 0, kPlaying),
    N(926, "C00R", -9999, 9999, 0, kPlaying), N(927, "C01F", -5, 41, 0, kPlaying),
    N(928, "C01O", 0, 1, 0, kPlaying), // chosen, slot off
    N(929, "C01T", -1, 2147483647, -1, kOutput), N(930, "C01G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(931, "C01D", 0, 1, 1, kPlaying), N(932, "C01K", 0, 1, 1, kPlaying),
    N(933, "C01P", -9999, 9999, 0, kPlaying), N(934, "C01Q", -9999, 9999, 0, kPlaying),
    N(935, "C01R", -9999, 9999, 0, kPlaying), N(936, "C02F", -5, 41, 0, kPlaying),
    N(937, "C02O", 0, 1, 0, kPlaying), // chosen, slot off
    N(938, "C02T", -1, 2147483647, -1, kOutput), N(939, "C02G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(940, "C02D", 0, 1, 1, kPlaying), N(941, "C02K", 0, 1, 1, kPlaying),
    N(942, "C02P", -9999, 9999, 0, kPlaying), N(943, "C02Q", -9999, 9999, 0, kPlaying),
    N(944, "C02R", -9999, 9999, 0, kPlaying), N(945, "C03F", -5, 41, 0, kPlaying),
    N(946, "C03O", 0, 1, 0, kPlaying), // chosen, slot off
    N(947, "C03T", -1, 2147483647, -1, kOutput), N(948, "C03G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(949, "C03D", 0, 1, 1, kPlaying), N(950, "C03K", 0, 1, 1, kPlaying),
    N(951, "C03P", -9999, 9999, 0, kPlaying), N(952, "C03Q", -9999, 9999, 0, kPlaying),
    N(953, "C03R", -9999, 9999, 0, kPlaying), N(954, "C04F", -5, 41, 0, kPlaying),
    N(955, "C04O", 0, 1, 0, kPlaying), // chosen, slot off
    N(956, "C04T", -1, 2147483647, -1, kOutput), N(957, "C04G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(958, "C04D", 0, 1, 1, kPlaying), N(959, "C04K", 0, 1, 1, kPlaying),
    N(960, "C04P", -9999, 9999, 0, kPlaying), N(961, "C04Q", -9999, 9999, 0, kPlaying),
    N(962, "C04R", -9999, 9999, 0, kPlaying), N(963, "C05F", -5, 41, 0, kPlaying),
    N(964, "C05O", 0, 1, 0, kPlaying), // chosen, slot off
    N(965, "C05T", -1, 2147483647, -1, kOutput), N(966, "C05G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(967, "C05D", 0, 1, 1, kPlaying), N(968, "C05K", 0, 1, 1, kPlaying),
    N(969, "C05P", -9999, 9999, 0, kPlaying), N(970, "C05Q", -9999, 9999, 0, kPlaying),
    N(971, "C05R", -9999, 9999, 0, kPlaying), N(972, "C06F", -5, 41, 0, kPlaying),
    N(973, "C06O", 0, 1, 0, kPlaying), // chosen, slot off
    N(974, "C06T", -1, 2147483647, -1, kOutput), N(975, "C06G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(976, "C06D", 0, 1, 1, kPlaying), N(977, "C06K", 0, 1, 1, kPlaying),
    N(978, "C06P", -9999, 9999, 0, kPlaying), N(979, "C06Q", -9999, 9999, 0, kPlaying),
    N(980, "C06R", -9999, 9999, 0, kPlaying), N(981, "C07F", -5, 41, 0, kPlaying),
    N(982, "C07O", 0, 1, 0, kPlaying), // chosen, slot off
    N(983, "C07T", -1, 2147483647, -1, kOutput), N(984, "C07G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(985, "C07D", 0, 1, 1, kPlaying), N(986, "C07K", 0, 1, 1, kPlaying),
    N(987, "C07P", -9999, 9999, 0, kPlaying), N(988, "C07Q", -9999, 9999, 0, kPlaying),
    N(989, "C07R", -9999, 9999, 0, kPlaying), N(990, "C08F", -5, 41, 0, kPlaying),
    N(991, "C08O", 0, 1, 0, kPlaying), // chosen, slot off
    N(992, "C08T", -1, 2147483647, -1, kOutput), N(993, "C08G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(994, "C08D", 0, 1, 1, kPlaying), N(995, "C08K", 0, 1, 1, kPlaying),
    N(996, "C08P", -9999, 9999, 0, kPlaying), N(997, "C08Q", -9999, 9999, 0, kPlaying),
    N(998, "C08R", -9999, 9999, 0, kPlaying), N(999, "C09F", -5, 41, 0, kPlaying),
    N(1000, "C09O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1001, "C09T", -1, 2147483647, -1, kOutput), N(1002, "C09G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1003, "C09D", 0, 1, 1, kPlaying), N(1004, "C09K", 0, 1, 1, kPlaying),
    N(1005, "C09P", -9999, 9999, 0, kPlaying), N(1006, "C09Q", -9999, 9999, 0, kPlaying),
    N(1007, "C09R", -9999, 9999, 0, kPlaying), N(1008, "C10F", -5, 41, 0, kPlaying),
    N(1009, "C10O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1010, "C10T", -1, 2147483647, -1, kOutput), N(1011, "C10G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1012, "C10D", 0, 1, 1, kPlaying), N(1013, "C10K", 0, 1, 1, kPlaying),
    N(1014, "C10P", -9999, 9999, 0, kPlaying), N(1015, "C10Q", -9999, 9999, 0, kPlaying),
    N(1016, "C10R", -9999, 9999, 0, kPlaying), N(1017, "C11F", -5, 41, 0, kPlaying),
    N(1018, "C11O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1019, "C11T", -1, 2147483647, -1, kOutput), N(1020, "C11G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1021, "C11D", 0, 1, 1, kPlaying), N(1022, "C11K", 0, 1, 1, kPlaying),
    N(1023, "C11P", -9999, 9999, 0, kPlaying), N(1024, "C11Q", -9999, 9999, 0, kPlaying),
    N(1025, "C11R", -9999, 9999, 0, kPlaying), N(1026, "C12F", -5, 41, 0, kPlaying),
    N(1027, "C12O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1028, "C12T", -1, 2147483647, -1, kOutput), N(1029, "C12G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1030, "C12D", 0, 1, 1, kPlaying), N(1031, "C12K", 0, 1, 1, kPlaying),
    N(1032, "C12P", -9999, 9999, 0, kPlaying), N(1033, "C12Q", -9999, 9999, 0, kPlaying),
    N(1034, "C12R", -9999, 9999, 0, kPlaying), N(1035, "C13F", -5, 41, 0, kPlaying),
    N(1036, "C13O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1037, "C13T", -1, 2147483647, -1, kOutput), N(1038, "C13G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1039, "C13D", 0, 1, 1, kPlaying), N(1040, "C13K", 0, 1, 1, kPlaying),
    N(1041, "C13P", -9999, 9999, 0, kPlaying), N(1042, "C13Q", -9999, 9999, 0, kPlaying),
    N(1043, "C13R", -9999, 9999, 0, kPlaying), N(1044, "C14F", -5, 41, 0, kPlaying),
    N(1045, "C14O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1046, "C14T", -1, 2147483647, -1, kOutput), N(1047, "C14G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1048, "C14D", 0, 1, 1, kPlaying), N(1049, "C14K", 0, 1, 1, kPlaying),
    N(1050, "C14P", -9999, 9999, 0, kPlaying), N(1051, "C14Q", -9999, 9999, 0, kPlaying),
    N(1052, "C14R", -9999, 9999, 0, kPlaying), N(1053, "C15F", -5, 41, 0, kPlaying),
    N(1054, "C15O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1055, "C15T", -1, 2147483647, -1, kOutput), N(1056, "C15G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1057, "C15D", 0, 1, 1, kPlaying), N(1058, "C15K", 0, 1, 1, kPlaying),
    N(1059, "C15P", -9999, 9999, 0, kPlaying), N(1060, "C15Q", -9999, 9999, 0, kPlaying),
    N(1061, "C15R", -9999, 9999, 0, kPlaying), N(1062, "C16F", -5, 41, 0, kPlaying),
    N(1063, "C16O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1064, "C16T", -1, 2147483647, -1, kOutput), N(1065, "C16G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1066, "C16D", 0, 1, 1, kPlaying), N(1067, "C16K", 0, 1, 1, kPlaying),
    N(1068, "C16P", -9999, 9999, 0, kPlaying), N(1069, "C16Q", -9999, 9999, 0, kPlaying),
    N(1070, "C16R", -9999, 9999, 0, kPlaying), N(1071, "C17F", -5, 41, 0, kPlaying),
    N(1072, "C17O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1073, "C17T", -1, 2147483647, -1, kOutput), N(1074, "C17G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1075, "C17D", 0, 1, 1, kPlaying), N(1076, "C17K", 0, 1, 1, kPlaying),
    N(1077, "C17P", -9999, 9999, 0, kPlaying), N(1078, "C17Q", -9999, 9999, 0, kPlaying),
    N(1079, "C17R", -9999, 9999, 0, kPlaying), N(1080, "C18F", -5, 41, 0, kPlaying),
    N(1081, "C18O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1082, "C18T", -1, 2147483647, -1, kOutput), N(1083, "C18G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1084, "C18D", 0, 1, 1, kPlaying), N(1085, "C18K", 0, 1, 1, kPlaying),
    N(1086, "C18P", -9999, 9999, 0, kPlaying), N(1087, "C18Q", -9999, 9999, 0, kPlaying),
    N(1088, "C18R", -9999, 9999, 0, kPlaying), N(1089, "C19F", -5, 41, 0, kPlaying),
    N(1090, "C19O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1091, "C19T", -1, 2147483647, -1, kOutput), N(1092, "C19G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1093, "C19D", 0, 1, 1, kPlaying), N(1094, "C19K", 0, 1, 1, kPlaying),
    N(1095, "C19P", -9999, 9999, 0, kPlaying), N(1096, "C19Q", -9999, 9999, 0, kPlaying),
    N(1097, "C19R", -9999, 9999, 0, kPlaying), N(1098, "C20F", -5, 41, 0, kPlaying),
    N(1099, "C20O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1100, "C20T", -1, 2147483647, -1, kOutput), N(1101, "C20G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1102, "C20D", 0, 1, 1, kPlaying), N(1103, "C20K", 0, 1, 1, kPlaying),
    N(1104, "C20P", -9999, 9999, 0, kPlaying), N(1105, "C20Q", -9999, 9999, 0, kPlaying),
    N(1106, "C20R", -9999, 9999, 0, kPlaying), N(1107, "C21F", -5, 41, 0, kPlaying),
    N(1108, "C21O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1109, "C21T", -1, 2147483647, -1, kOutput), N(1110, "C21G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1111, "C21D", 0, 1, 1, kPlaying), N(1112, "C21K", 0, 1, 1, kPlaying),
    N(1113, "C21P", -9999, 9999, 0, kPlaying), N(1114, "C21Q", -9999, 9999, 0, kPlaying),
    N(1115, "C21R", -9999, 9999, 0, kPlaying), N(1116, "C22F", -5, 41, 0, kPlaying),
    N(1117, "C22O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1118, "C22T", -1, 2147483647, -1, kOutput), N(1119, "C22G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1120, "C22D", 0, 1, 1, kPlaying), N(1121, "C22K", 0, 1, 1, kPlaying),
    N(1122, "C22P", -9999, 9999, 0, kPlaying), N(1123, "C22Q", -9999, 9999, 0, kPlaying),
    N(1124, "C22R", -9999, 9999, 0, kPlaying), N(1125, "C23F", -5, 41, 0, kPlaying),
    N(1126, "C23O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1127, "C23T", -1, 2147483647, -1, kOutput), N(1128, "C23G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1129, "C23D", 0, 1, 1, kPlaying), N(1130, "C23K", 0, 1, 1, kPlaying),
    N(1131, "C23P", -9999, 9999, 0, kPlaying), N(1132, "C23Q", -9999, 9999, 0, kPlaying),
    N(1133, "C23R", -9999, 9999, 0, kPlaying), N(1134, "C24F", -5, 41, 0, kPlaying),
    N(1135, "C24O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1136, "C24T", -1, 2147483647, -1, kOutput), N(1137, "C24G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1138, "C24D", 0, 1, 1, kPlaying), N(1139, "C24K", 0, 1, 1, kPlaying),
    N(1140, "C24P", -9999, 9999, 0, kPlaying), N(1141, "C24Q", -9999, 9999, 0, kPlaying),
    N(1142, "C24R", -9999, 9999, 0, kPlaying), N(1143, "C25F", -5, 41, 0, kPlaying),
    N(1144, "C25O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1145, "C25T", -1, 2147483647, -1, kOutput), N(1146, "C25G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1147, "C25D", 0, 1, 1, kPlaying), N(1148, "C25K", 0, 1, 1, kPlaying),
    N(1149, "C25P", -9999, 9999, 0, kPlaying), N(1150, "C25Q", -9999, 9999, 0, kPlaying),
    N(1151, "C25R", -9999, 9999, 0, kPlaying), N(1152, "C26F", -5, 41, 0, kPlaying),
    N(1153, "C26O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1154, "C26T", -1, 2147483647, -1, kOutput), N(1155, "C26G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1156, "C26D", 0, 1, 1, kPlaying), N(1157, "C26K", 0, 1, 1, kPlaying),
    N(1158, "C26P", -9999, 9999, 0, kPlaying), N(1159, "C26Q", -9999, 9999, 0, kPlaying),
    N(1160, "C26R", -9999, 9999, 0, kPlaying), N(1161, "C27F", -5, 41, 0, kPlaying),
    N(1162, "C27O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1163, "C27T", -1, 2147483647, -1, kOutput), N(1164, "C27G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1165, "C27D", 0, 1, 1, kPlaying), N(1166, "C27K", 0, 1, 1, kPlaying),
    N(1167, "C27P", -9999, 9999, 0, kPlaying), N(1168, "C27Q", -9999, 9999, 0, kPlaying),
    N(1169, "C27R", -9999, 9999, 0, kPlaying), N(1170, "C28F", -5, 41, 0, kPlaying),
    N(1171, "C28O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1172, "C28T", -1, 2147483647, -1, kOutput), N(1173, "C28G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1174, "C28D", 0, 1, 1, kPlaying), N(1175, "C28K", 0, 1, 1, kPlaying),
    N(1176, "C28P", -9999, 9999, 0, kPlaying), N(1177, "C28Q", -9999, 9999, 0, kPlaying),
    N(1178, "C28R", -9999, 9999, 0, kPlaying), N(1179, "C29F", -5, 41, 0, kPlaying),
    N(1180, "C29O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1181, "C29T", -1, 2147483647, -1, kOutput), N(1182, "C29G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1183, "C29D", 0, 1, 1, kPlaying), N(1184, "C29K", 0, 1, 1, kPlaying),
    N(1185, "C29P", -9999, 9999, 0, kPlaying), N(1186, "C29Q", -9999, 9999, 0, kPlaying),
    N(1187, "C29R", -9999, 9999, 0, kPlaying), N(1188, "C30F", -5, 41, 0, kPlaying),
    N(1189, "C30O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1190, "C30T", -1, 2147483647, -1, kOutput), N(1191, "C30G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1192, "C30D", 0, 1, 1, kPlaying), N(1193, "C30K", 0, 1, 1, kPlaying),
    N(1194, "C30P", -9999, 9999, 0, kPlaying), N(1195, "C30Q", -9999, 9999, 0, kPlaying),
    N(1196, "C30R", -9999, 9999, 0, kPlaying), N(1197, "C31F", -5, 41, 0, kPlaying),
    N(1198, "C31O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1199, "C31T", -1, 2147483647, -1, kOutput), N(1200, "C31G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1201, "C31D", 0, 1, 1, kPlaying), N(1202, "C31K", 0, 1, 1, kPlaying),
    N(1203, "C31P", -9999, 9999, 0, kPlaying), N(1204, "C31Q", -9999, 9999, 0, kPlaying),
    N(1205, "C31R", -9999, 9999, 0, kPlaying), N(1206, "C32F", -5, 41, 0, kPlaying),
    N(1207, "C32O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1208, "C32T", -1, 2147483647, -1, kOutput), N(1209, "C32G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1210, "C32D", 0, 1, 1, kPlaying), N(1211, "C32K", 0, 1, 1, kPlaying),
    N(1212, "C32P", -9999, 9999, 0, kPlaying), N(1213, "C32Q", -9999, 9999, 0, kPlaying),
    N(1214, "C32R", -9999, 9999, 0, kPlaying), N(1215, "C33F", -5, 41, 0, kPlaying),
    N(1216, "C33O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1217, "C33T", -1, 2147483647, -1, kOutput), N(1218, "C33G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1219, "C33D", 0, 1, 1, kPlaying), N(1220, "C33K", 0, 1, 1, kPlaying),
    N(1221, "C33P", -9999, 9999, 0, kPlaying), N(1222, "C33Q", -9999, 9999, 0, kPlaying),
    N(1223, "C33R", -9999, 9999, 0, kPlaying), N(1224, "C34F", -5, 41, 0, kPlaying),
    N(1225, "C34O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1226, "C34T", -1, 2147483647, -1, kOutput), N(1227, "C34G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1228, "C34D", 0, 1, 1, kPlaying), N(1229, "C34K", 0, 1, 1, kPlaying),
    N(1230, "C34P", -9999, 9999, 0, kPlaying), N(1231, "C34Q", -9999, 9999, 0, kPlaying),
    N(1232, "C34R", -9999, 9999, 0, kPlaying), N(1233, "C35F", -5, 41, 0, kPlaying),
    N(1234, "C35O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1235, "C35T", -1, 2147483647, -1, kOutput), N(1236, "C35G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1237, "C35D", 0, 1, 1, kPlaying), N(1238, "C35K", 0, 1, 1, kPlaying),
    N(1239, "C35P", -9999, 9999, 0, kPlaying), N(1240, "C35Q", -9999, 9999, 0, kPlaying),
    N(1241, "C35R", -9999, 9999, 0, kPlaying), N(1242, "C36F", -5, 41, 0, kPlaying),
    N(1243, "C36O", 0, 1, 0, kPlaying), // chosen, slot off
    N(1244, "C36T", -1, 2147483647, -1, kOutput), N(1245, "C36G", 0, 1, 0, kPlaying), // chosen, not a toggle
    N(1246, "C36D", 0, 1, 1, kPlaying), N(1247, "C36K", 0, 1, 1, kPlaying),
    N(1248, "C36P", -9999, 9999, 0, kPlaying), N(1249, "C36Q", -9999, 9999, 0, kPlaying),
    N(1250, "C36R", -9999, 9999, 0, kPlaying),

    // Humaniser
    N(1251, "HumO", 0, 1, 0, kGeneral), N(1252, "HumD", 0, 200, 100, kGeneral), P(1253, "HUMN", kGeneral),
    N(1254, "HPkO", 0, 1, 0, kGeneral), N(1255, "HPkR", 0, 200, 20, kGeneral), // chosen, range
    N(1256, "HPkD", 0, 100, 50, kGeneral), // chosen, probability
    N(1257, "HPkV", -200, 200, 0, kOutput), // chosen, display
    N(1258, "HSvO", 0, 1, 0, kGeneral), // range chosen
    N(1259, "HSvR", 0, 200, 30, kGeneral), // range chosen
    N(1260, "HSvr", 0, 200, 15, kGeneral), // range chosen
    N(1261, "HSvD", 0, 100, 50, kGeneral), // range chosen
    N(1262, "HSvV", -200, 200, 0, kOutput), // range chosen
    N(1263, "HUvO", 0, 1, 0, kGeneral), // range chosen
    N(1264, "HUvR", 0, 200, 12, kGeneral), // range chosen
    N(1265, "HUvD", 0, 100, 50, kGeneral), // range chosen
    N(1266, "HUvV", -200, 200, 0, kOutput), // range chosen
    N(1267, "HMmO", 0, 1, 0, kGeneral), // range chosen
    N(1268, "HMmM", 0, 1, 0, kGeneral), // range chosen
    N(1269, "HMmR", 0, 200, 0, kGeneral), // range chosen
    N(1270, "HMmD", 0, 100, 25, kGeneral), // range chosen
    N(1271, "HMmV", -200, 200, 0, kOutput), // range chosen
    N(1272, "HAtO", 0, 1, 0, kGeneral), // chosen, off
    N(1273, "HAtR", 0, 200, 20, kGeneral), // chosen, range
    N(1274, "HAtD", 0, 100, 50, kGeneral), // chosen, probability
    N(1275, "HAtV", -200, 200, 0, kOutput), // chosen, display
    N(1276, "HStO", 0, 1, 0, kGeneral), // chosen, off
    N(1277, "HStR", 0, 200, 20, kGeneral), // chosen, range
    N(1278, "HStD", 0, 100, 50, kGeneral), // chosen, probability
    N(1279, "HStV", -200, 200, 0, kOutput), // chosen, display
    N(1280, "HstO", 0, 1, 0, kGeneral), // chosen, off
    N(1281, "HstR", 0, 200, 30, kGeneral), N(1282, "HstD", 0, 100, 50, kGeneral),
    N(1283, "HstV", -200, 200, 0, kOutput), // chosen, display
    N(1284, "HTjO", 0, 1, 0, kGeneral), // range chosen
    N(1285, "HTjR", 0, 200, 20, kGeneral), // range chosen
    N(1286, "HTjD", 0, 100, 50, kGeneral), // range chosen
    N(1287, "HTjV", -200, 200, 0, kOutput), // range chosen
    N(1288, "HPtO", 0, 1, 0, kGeneral), // chosen, off
    N(1289, "HPtR", 0, 200, 20, kGeneral), // chosen, range
    N(1290, "HPtD", 0, 100, 50, kGeneral), // chosen, probability
    N(1291, "HPtV", -200, 200, 0, kOutput), // chosen, display
    N(1292, "HMpO", 0, 1, 0, kGeneral), // chosen, off
    N(1293, "HMpR", 0, 200, 20, kGeneral), // chosen, range
    N(1294, "HMpD", 0, 100, 50, kGeneral), // chosen, probability
    N(1295, "HMpV", -200, 200, 0, kOutput), // chosen, display
    N(1296, "HRsO", 0, 1, 0, kGeneral), N(1297, "HRsM", 0, 1, 0, kGeneral),
    N(1298, "HRsR", -80, 0, 0, kGeneral), N(1299, "HRsD", 0, 100, 50, kGeneral),
    N(1300, "HRsV", 0, 81, 0, kOutput),

    // Echoes, optional-bass and solo outputs, string and strum channels
    N(1301, "stst", 0, 1, 0, kGeneral), N(1302, "mlzn", 0, 2, 0, kGeneral),
    N(1303, "mlzs", 0, 2, 0, kGeneral), // default chosen
    N(1304, "Esmo", 0, 1, 1, kGeneral), // range chosen
    N(1305, "EsDl", 0, 999, 0, kGeneral), // range chosen
    N(1306, "smcH", 1, 16, 1, kGeneral), N(1307, "smch", 1, 16, 1, kGeneral), // chosen
    N(1308, "smc1", 1, 16, 2, kGeneral), // chosen, string channel
    N(1309, "smc2", 1, 16, 3, kGeneral), // chosen, string channel
    N(1310, "smc3", 1, 16, 4, kGeneral), // chosen, string channel
    N(1311, "smc4", 1, 16, 5, kGeneral), // chosen, string channel
    N(1312, "smc5", 1, 16, 6, kGeneral), // chosen, string channel
    N(1313, "Eseo", 0, 1, 0, kGeneral), // chosen, echo off
    N(1314, "Escv", 0, 17, 0, kGeneral), // chosen
    N(1315, "Esdl", 0, 999, 120, kGeneral), // chosen, echo delay
    N(1316, "Esln", -1, 9999, -1, kGeneral), // chosen, echo as long as its voice
    N(1317, "EsCh", 1, 16, 11, kGeneral), // range chosen
    N(1318, "EsC0", 1, 16, 11, kGeneral), // chosen
    N(1319, "EsC1", 1, 16, 11, kGeneral), // chosen
    N(1320, "EsC2", 1, 16, 11, kGeneral), // chosen
    N(1321, "EsC3", 1, 16, 11, kGeneral), // chosen
    N(1322, "EsC4", 1, 16, 11, kGeneral), // chosen
    N(1323, "EsC5", 1, 16, 11, kGeneral), // chosen
    N(1324, "EsVh", -127, 127, -20, kGeneral), // chosen, echo quieter
    N(1325, "EsV0", -127, 127, 0, kGeneral), // chosen
    N(1326, "EsV1", -127, 127, 0, kGeneral), // chosen
    N(1327, "EsV2", -127, 127, 0, kGeneral), // chosen
    N(1328, "EsV3", -127, 127, 0, kGeneral), // chosen
    N(1329, "EsV4", -127, 127, 0, kGeneral), // chosen
    N(1330, "EsV5", -127, 127, 0, kGeneral), // chosen
    N(1331, "Erst", 0, 1, 0, kGeneral), // chosen
    N(1332, "Ermo", 0, 1, 1, kGeneral), // range chosen
    N(1333, "Erao", 0, 1, 0, kGeneral), // chosen
    N(1334, "ErDl", 0, 999, 0, kGeneral), // range chosen
    N(1335, "slch", 0, 16, 0, kGeneral), N(1336, "mfcH", 0, 16, 0, kGeneral),
    N(1337, "ErcH", 0, 16, 0, kGeneral), N(1338, "Erch", 1, 16, 1, kGeneral),
    N(1339, "Erc0", 1, 16, 1, kGeneral), // chosen
    N(1340, "Erc1", 1, 16, 1, kGeneral), // chosen
    N(1341, "Erc2", 1, 16, 1, kGeneral), // chosen
    N(1342, "Erc3", 1, 16, 1, kGeneral), // chosen
    N(1343, "Erc4", 1, 16, 1, kGeneral), // chosen
    N(1344, "Erc5", 1, 16, 1, kGeneral), // chosen
    N(1345, "Ereo", 0, 1, 0, kGeneral), // chosen, echo off
    N(1346, "Ercv", 0, 17, 0, kGeneral), // chosen
    N(1347, "Erdl", 0, 999, 120, kGeneral), // chosen, echo delay
    N(1348, "Erln", -1, 9999, -1, kGeneral), // chosen
    N(1349, "ErCh", 1, 16, 11, kGeneral), // range chosen
    N(1350, "ErC0", 1, 16, 11, kGeneral), // chosen
    N(1351, "ErC1", 1, 16, 11, kGeneral), // chosen
    N(1352, "ErC2", 1, 16, 11, kGeneral), // chosen
    N(1353, "ErC3", 1, 16, 11, kGeneral), // chosen
    N(1354, "ErC4", 1, 16, 11, kGeneral), // chosen
    N(1355, "ErC5", 1, 16, 11, kGeneral), // chosen
    N(1356, "ErVh", -127, 127, -20, kGeneral), // chosen, echo quieter
    N(1357, "ErV0", -127, 127, 0, kGeneral), // chosen
    N(1358, "ErV1", -127, 127, 0, kGeneral), // chosen
    N(1359, "ErV2", -127, 127, 0, kGeneral), // chosen
    N(1360, "ErV3", -127, 127, 0, kGeneral), // chosen
    N(1361, "ErV4", -127, 127, 0, kGeneral), // chosen
    N(1362, "ErV5", -127, 127, 0, kGeneral), // chosen
    N(1363, "ErU0", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1364, "ErU1", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1365, "ErU2", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1366, "ErU3", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1367, "ErU4", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1368, "ErU5", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1369, "ErD0", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1370, "ErD1", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1371, "ErD2", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1372, "ErD3", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1373, "ErD4", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1374, "ErD5", 0, 1, 1, kGeneral), // chosen, echo in both directions
    N(1375, "ErMT", 0, 1, 0, kGeneral), // chosen
    N(1376, "Esc1", 0, 16, 0, kGeneral), // chosen
    N(1377, "Esc2", 0, 16, 0, kGeneral), // chosen
    N(1378, "vmfv", 1, 127, 60, kGeneral), // chosen
    N(1379, "vmnv", -127, 127, 5, kGeneral), // chosen
    N(1380, "roll", 0, 1, 0, kGeneral), // chosen
    N(1381, "fruv", 0, 1, 0, kGeneral), // chosen
    N(1382, "frob", 0, 1, 0, kGeneral), // chosen
    N(1383, "obon", 0, 1, 0, kGeneral), // chosen
    N(1384, "obun", 0, 1, 1, kGeneral), // chosen, bass unison
    N(1385, "obvd", 0, 1, 0, kGeneral), // chosen
    N(1386, "obch", 1, 16, 9, kGeneral), // range chosen
    N(1387, "obtr", -127, 127, 0, kGeneral), // chosen
    N(1388, "oblo", 0, 127, 0, kGeneral, kKey), // range chosen
    N(1389, "obhi", 0, 127, 96, kGeneral, kKey), // range chosen
    N(1390, "monb", 0, 1, 0, kGeneral), // chosen
    N(1391, "oson", 0, 1, 0, kGeneral), N(1392, "osun", 0, 1, 0, kGeneral), // chosen
    N(1393, "osch", 1, 16, 15, kGeneral), N(1394, "ostr", -127, 127, 0, kGeneral), // chosen
    N(1395, "c*on", 0, 1, 1, kGeneral),

    // Sixteen velocity curves: minimum and maximum in and out
    N(1396, "c1mi", 1, 127, 1, kGeneral), N(1397, "c1Mi", 1, 127, 127, kGeneral),
    N(1398, "c1mo", 1, 127, 1, kGeneral), N(1399, "c1Mo", 1, 127, 127, kGeneral),
    N(1400, "c2mi", 1, 127, 1, kGeneral), N(1401, "c2Mi", 1, 127, 127, kGeneral),
    N(1402, "c2mo", 1, 127, 1, kGeneral), N(1403, "c2Mo", 1, 127, 127, kGeneral),
    N(1404, "c3mi", 1, 127, 1, kGeneral), N(1405, "c3Mi", 1, 127, 127, kGeneral),
    N(1406, "c3mo", 1, 127, 1, kGeneral), N(1407, "c3Mo", 1, 127, 127, kGeneral),
    N(1408, "c4mi", 1, 127, 1, kGeneral), N(1409, "c4Mi", 1, 127, 127, kGeneral),
    N(1410, "c4mo", 1, 127, 1, kGeneral), N(1411, "c4Mo", 1, 127, 127, kGeneral),
    N(1412, "c5mi", 1, 127, 1, kGeneral), N(1413, "c5Mi", 1, 127, 127, kGeneral),
    N(1414, "c5mo", 1, 127, 1, kGeneral), N(1415, "c5Mo", 1, 127, 127, kGeneral),
    N(1416, "c6mi", 1, 127, 1, kGeneral), N(1417, "c6Mi", 1, 127, 127, kGeneral),
    N(1418, "c6mo", 1, 127, 1, kGeneral), N(1419, "c6Mo", 1, 127, 127, kGeneral),
    N(1420, "c7mi", 1, 127, 1, kGeneral), N(1421, "c7Mi", 1, 127, 127, kGeneral),
    N(1422, "c7mo", 1, 127, 1, kGeneral), N(1423, "c7Mo", 1, 127, 127, kGeneral),
    N(1424, "c8mi", 1, 127, 1, kGeneral), N(1425, "c8Mi", 1, 127, 127, kGeneral),
    N(1426, "c8mo", 1, 127, 1, kGeneral), N(1427, "c8Mo", 1, 127, 127, kGeneral),
    N(1428, "c9mi", 1, 127, 1, kGeneral), N(1429, "c9Mi", 1, 127, 127, kGeneral),
    N(1430, "c9mo", 1, 127, 1, kGeneral), N(1431, "c9Mo", 1, 127, 127, kGeneral),
    N(1432, "cAmi", 1, 127, 1, kGeneral), N(1433, "cAMi", 1, 127, 127, kGeneral),
    N(1434, "cAmo", 1, 127, 1, kGeneral), N(1435, "cAMo", 1, 127, 127, kGeneral),
    N(1436, "cBmi", 1, 127, 1, kGeneral), N(1437, "cBMi", 1, 127, 127, kGeneral),
    N(1438, "cBmo", 1, 127, 1, kGeneral), N(1439, "cBMo", 1, 127, 127, kGeneral),
    N(1440, "cCmi", 1, 127, 1, kGeneral), N(1441, "cCMi", 1, 127, 127, kGeneral),
    N(1442, "cCmo", 1, 127, 1, kGeneral), N(1443, "cCMo", 1, 127, 127, kGeneral),
    N(1444, "cDmi", 1, 127, 1, kGeneral), N(1445, "cDMi", 1, 127, 127, kGeneral),
    N(1446, "cDmo", 1, 127, 1, kGeneral), N(1447, "cDMo", 1, 127, 127, kGeneral),
    N(1448, "cEmi", 1, 127, 1, kGeneral), N(1449, "cEMi", 1, 127, 127, kGeneral),
    N(1450, "cEmo", 1, 127, 1, kGeneral), N(1451, "cEMo", 1, 127, 127, kGeneral),
    N(1452, "cFmi", 1, 127, 1, kGeneral), N(1453, "cFMi", 1, 127, 127, kGeneral),
    N(1454, "cFmo", 1, 127, 1, kGeneral), N(1455, "cFMo", 1, 127, 127, kGeneral),
    N(1456, "cGmi", 1, 127, 1, kGeneral), N(1457, "cGMi", 1, 127, 127, kGeneral),
    N(1458, "cGmo", 1, 127, 1, kGeneral), N(1459, "cGMo", 1, 127, 127, kGeneral),

    // Per-channel MIDI output
    N(1460, "MOn ", 0, 1, 1, kGeneral), // range chosen
    N(1461, "Mpr ", 0, 1, 0, kGeneral), // chosen
    N(1462, "Mbk ", 0, 1, 0, kGeneral), // chosen
    N(1463, "Mvo ", 0, 1, 0, kGeneral), // chosen
    N(1464, "Mpn ", 0, 1, 0, kGeneral), // chosen
    N(1465, "Mcr ", 0, 1, 0, kGeneral), // chosen
    N(1466, "Mrv ", 0, 1, 0, kGeneral), // chosen
    N(1467, "Mft ", 0, 1, 0, kGeneral), // chosen
    N(1468, "Mtr ", 0, 1, 1, kGeneral), // chosen, transform on; each channel value is neutral
    N(1469, "Mvl ", 0, 1, 1, kGeneral), // chosen, transform on; each channel value is neutral
    N(1470, "Mcv ", 0, 1, 1, kGeneral), // chosen, transform on; each channel value is neutral
    N(1471, "M0pr", -1, 127, -1, kGeneral), N(1472, "M0bk", -1, 127, -1, kGeneral),
    N(1473, "M0vo", -1, 127, -1, kGeneral), N(1474, "M0pn", -1, 127, -1, kGeneral),
    N(1475, "M0tr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1476, "M0vl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1477, "M0cv", 0, 17, 0, kGeneral), // chosen, curve
    N(1478, "M0cr", -1, 127, -1, kGeneral), N(1479, "M0rv", -1, 127, -1, kGeneral),
    N(1480, "M0ft", -1, 127, -1, kGeneral), N(1481, "M1pr", -1, 127, -1, kGeneral),
    N(1482, "M1bk", -1, 127, -1, kGeneral), N(1483, "M1vo", -1, 127, -1, kGeneral),
    N(1484, "M1pn", -1, 127, -1, kGeneral), N(1485, "M1tr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1486, "M1vl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1487, "M1cv", 0, 17, 0, kGeneral), // chosen, curve
    N(1488, "M1cr", -1, 127, -1, kGeneral), N(1489, "M1rv", -1, 127, -1, kGeneral),
    N(1490, "M1ft", -1, 127, -1, kGeneral), N(1491, "M2pr", -1, 127, -1, kGeneral),
    N(1492, "M2bk", -1, 127, -1, kGeneral), N(1493, "M2vo", -1, 127, -1, kGeneral),
    N(1494, "M2pn", -1, 127, -1, kGeneral), N(1495, "M2tr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1496, "M2vl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1497, "M2cv", 0, 17, 0, kGeneral), // chosen, curve
    N(1498, "M2cr", -1, 127, -1, kGeneral), N(1499, "M2rv", -1, 127, -1, kGeneral),
    N(1500, "M2ft", -1, 127, -1, kGeneral), N(1501, "M3pr", -1, 127, -1, kGeneral),
    N(1502, "M3bk", -1, 127, -1, kGeneral), N(1503, "M3vo", -1, 127, -1, kGeneral),
    N(1504, "M3pn", -1, 127, -1, kGeneral), N(1505, "M3tr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1506, "M3vl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1507, "M3cv", 0, 17, 0, kGeneral), // chosen, curve
    N(1508, "M3cr", -1, 127, -1, kGeneral), N(1509, "M3rv", -1, 127, -1, kGeneral),
    N(1510, "M3ft", -1, 127, -1, kGeneral), N(1511, "M4pr", -1, 127, -1, kGeneral),
    N(1512, "M4bk", -1, 127, -1, kGeneral), N(1513, "M4vo", -1, 127, -1, kGeneral),
    N(1514, "M4pn", -1, 127, -1, kGeneral), N(1515, "M4tr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1516, "M4vl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1517, "M4cv", 0, 17, 0, kGeneral), // chosen, curve
    N(1518, "M4cr", -1, 127, -1, kGeneral), N(1519, "M4rv", -1, 127, -1, kGeneral),
    N(1520, "M4ft", -1, 127, -1, kGeneral), N(1521, "M5pr", -1, 127, -1, kGeneral),
    N(1522, "M5bk", -1, 127, -1, kGeneral), N(1523, "M5vo", -1, 127, -1, kGeneral),
    N(1524, "M5pn", -1, 127, -1, kGeneral), N(1525, "M5tr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1526, "M5vl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1527, "M5cv", 0, 17, 0, kGeneral), // chosen, curve
    N(1528, "M5cr", -1, 127, -1, kGeneral), N(1529, "M5rv", -1, 127, -1, kGeneral),
    N(1530, "M5ft", -1, 127, -1, kGeneral), N(1531, "M6pr", -1, 127, -1, kGeneral),
    N(1532, "M6bk", -1, 127, -1, kGeneral), N(1533, "M6vo", -1, 127, -1, kGeneral),
    N(1534, "M6pn", -1, 127, -1, kGeneral), N(1535, "M6tr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1536, "M6vl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1537, "M6cv", 0, 17, 0, kGeneral), // chosen, curve
    N(1538, "M6cr", -1, 127, -1, kGeneral), N(1539, "M6rv", -1, 127, -1, kGeneral),
    N(1540, "M6ft", -1, 127, -1, kGeneral), N(1541, "M7pr", -1, 127, -1, kGeneral),
    N(1542, "M7bk", -1, 127, -1, kGeneral), N(1543, "M7vo", -1, 127, -1, kGeneral),
    N(1544, "M7pn", -1, 127, -1, kGeneral), N(1545, "M7tr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1546, "M7vl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1547, "M7cv", 0, 17, 0, kGeneral), // chosen, curve
    N(1548, "M7cr", -1, 127, -1, kGeneral), N(1549, "M7rv", -1, 127, -1, kGeneral),
    N(1550, "M7ft", -1, 127, -1, kGeneral), N(1551, "M8pr", -1, 127, -1, kGeneral),
    N(1552, "M8bk", -1, 127, -1, kGeneral), N(1553, "M8vo", -1, 127, -1, kGeneral),
    N(1554, "M8pn", -1, 127, -1, kGeneral), N(1555, "M8tr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1556, "M8vl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1557, "M8cv", 0, 17, 0, kGeneral), // chosen, curve
    N(1558, "M8cr", -1, 127, -1, kGeneral), N(1559, "M8rv", -1, 127, -1, kGeneral),
    N(1560, "M8ft", -1, 127, -1, kGeneral), N(1561, "M9pr", -1, 127, -1, kGeneral),
    N(1562, "M9bk", -1, 127, -1, kGeneral), N(1563, "M9vo", -1, 127, -1, kGeneral),
    N(1564, "M9pn", -1, 127, -1, kGeneral), N(1565, "M9tr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1566, "M9vl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1567, "M9cv", 0, 17, 0, kGeneral), // chosen, curve
    N(1568, "M9cr", -1, 127, -1, kGeneral), N(1569, "M9rv", -1, 127, -1, kGeneral),
    N(1570, "M9ft", -1, 127, -1, kGeneral), N(1571, "MApr", -1, 127, -1, kGeneral),
    N(1572, "MAbk", -1, 127, -1, kGeneral), N(1573, "MAvo", -1, 127, -1, kGeneral),
    N(1574, "MApn", -1, 127, -1, kGeneral), N(1575, "MAtr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1576, "MAvl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1577, "MAcv", 0, 17, 0, kGeneral), // chosen, curve
    N(1578, "MAcr", -1, 127, -1, kGeneral), N(1579, "MArv", -1, 127, -1, kGeneral),
    N(1580, "MAft", -1, 127, -1, kGeneral), N(1581, "MBpr", -1, 127, -1, kGeneral),
    N(1582, "MBbk", -1, 127, -1, kGeneral), N(1583, "MBvo", -1, 127, -1, kGeneral),
    N(1584, "MBpn", -1, 127, -1, kGeneral), N(1585, "MBtr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1586, "MBvl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1587, "MBcv", 0, 17, 0, kGeneral), // chosen, curve
    N(1588, "MBcr", -1, 127, -1, kGeneral), N(1589, "MBrv", -1, 127, -1, kGeneral),
    N(1590, "MBft", -1, 127, -1, kGeneral), N(1591, "MCpr", -1, 127, -1, kGeneral),
    N(1592, "MCbk", -1, 127, -1, kGeneral), N(1593, "MCvo", -1, 127, -1, kGeneral),
    N(1594, "MCpn", -1, 127, -1, kGeneral), N(1595, "MCtr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1596, "MCvl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1597, "MCcv", 0, 17, 0, kGeneral), // chosen, curve
    N(1598, "MCcr", -1, 127, -1, kGeneral), N(1599, "MCrv", -1, 127, -1, kGeneral),
    N(1600, "MCft", -1, 127, -1, kGeneral), N(1601, "MDpr", -1, 127, -1, kGeneral),
    N(1602, "MDbk", -1, 127, -1, kGeneral), N(1603, "MDvo", -1, 127, -1, kGeneral),
    N(1604, "MDpn", -1, 127, -1, kGeneral), N(1605, "MDtr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1606, "MDvl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1607, "MDcv", 0, 17, 0, kGeneral), // chosen, curve
    N(1608, "MDcr", -1, 127, -1, kGeneral), N(1609, "MDrv", -1, 127, -1, kGeneral),
    N(1610, "MDft", -1, 127, -1, kGeneral), N(1611, "MEpr", -1, 127, -1, kGeneral),
    N(1612, "MEbk", -1, 127, -1, kGeneral), N(1613, "MEvo", -1, 127, -1, kGeneral),
    N(1614, "MEpn", -1, 127, -1, kGeneral), N(1615, "MEtr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1616, "MEvl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1617, "MEcv", 0, 17, 0, kGeneral), // chosen, curve
    N(1618, "MEcr", -1, 127, -1, kGeneral), N(1619, "MErv", -1, 127, -1, kGeneral),
    N(1620, "MEft", -1, 127, -1, kGeneral), N(1621, "MFpr", -1, 127, -1, kGeneral),
    N(1622, "MFbk", -1, 127, -1, kGeneral), N(1623, "MFvo", -1, 127, -1, kGeneral),
    N(1624, "MFpn", -1, 127, -1, kGeneral), N(1625, "MFtr", -127, 127, 0, kGeneral), // chosen, transpose
    N(1626, "MFvl", -127, 127, 0, kGeneral), // chosen, velocity offset
    N(1627, "MFcv", 0, 17, 0, kGeneral), // chosen, curve
    N(1628, "MFcr", -1, 127, -1, kGeneral), N(1629, "MFrv", -1, 127, -1, kGeneral),
    N(1630, "MFft", -1, 127, -1, kGeneral),

    // Channel dubbing
    N(1631, "dbon", 0, 1, 1, kGeneral), N(1632, "db0 ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1633, "db1 ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1634, "db2 ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1635, "db3 ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1636, "db4 ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1637, "db5 ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1638, "db6 ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1639, "db7 ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1640, "db8 ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1641, "db9 ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1642, "dbA ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1643, "dbB ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1644, "dbC ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1645, "dbD ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1646, "dbE ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1647, "dbF ", 0, 1, 0, kGeneral), // chosen, dubbing off
    N(1648, "dbc0", 1, 16, 9, kGeneral), // range chosen
    N(1649, "dbc1", 1, 16, 9, kGeneral), // range chosen
    N(1650, "dbc2", 1, 16, 9, kGeneral), // range chosen
    N(1651, "dbc3", 1, 16, 9, kGeneral), // range chosen
    N(1652, "dbc4", 1, 16, 9, kGeneral), // range chosen
    N(1653, "dbc5", 1, 16, 9, kGeneral), // range chosen
    N(1654, "dbc6", 1, 16, 9, kGeneral), // range chosen
    N(1655, "dbc7", 1, 16, 9, kGeneral), // range chosen
    N(1656, "dbc8", 1, 16, 9, kGeneral), // range chosen
    N(1657, "dbc9", 1, 16, 9, kGeneral), // range chosen
    N(1658, "dbcA", 1, 16, 9, kGeneral), // range chosen
    N(1659, "dbcB", 1, 16, 9, kGeneral), // range chosen
    N(1660, "dbcC", 1, 16, 9, kGeneral), // range chosen
    N(1661, "dbcD", 1, 16, 9, kGeneral), // range chosen
    N(1662, "dbcE", 1, 16, 9, kGeneral), // range chosen
    N(1663, "dbcF", 1, 16, 9, kGeneral), // range chosen
    N(1664, "dbv0", 0, 17, 0, kGeneral), // chosen
    N(1665, "dbv1", 0, 17, 0, kGeneral), // chosen
    N(1666, "dbv2", 0, 17, 0, kGeneral), // chosen
    N(1667, "dbv3", 0, 17, 0, kGeneral), // chosen
    N(1668, "dbv4", 0, 17, 0, kGeneral), // chosen
    N(1669, "dbv5", 0, 17, 0, kGeneral), // chosen
    N(1670, "dbv6", 0, 17, 0, kGeneral), // chosen
    N(1671, "dbv7", 0, 17, 0, kGeneral), // chosen
    N(1672, "dbv8", 0, 17, 0, kGeneral), // chosen
    N(1673, "dbv9", 0, 17, 0, kGeneral), // chosen
    N(1674, "dbvA", 0, 17, 0, kGeneral), // chosen
    N(1675, "dbvB", 0, 17, 0, kGeneral), // chosen
    N(1676, "dbvC", 0, 17, 0, kGeneral), // chosen
    N(1677, "dbvD", 0, 17, 0, kGeneral), // chosen
    N(1678, "dbvE", 0, 17, 0, kGeneral), // chosen
    N(1679, "dbvF", 0, 17, 0, kGeneral), // chosen
    N(1680, "dbt0", -127, 127, 0, kGeneral), N(1681, "dbt1", -127, 127, 0, kGeneral),
    N(1682, "dbt2", -127, 127, 0, kGeneral), N(1683, "dbt3", -127, 127, 0, kGeneral),
    N(1684, "dbt4", -127, 127, 0, kGeneral), N(1685, "dbt5", -127, 127, 0, kGeneral),
    N(1686, "dbt6", -127, 127, 0, kGeneral), N(1687, "dbt7", -127, 127, 0, kGeneral),
    N(1688, "dbt8", -127, 127, 0, kGeneral), N(1689, "dbt9", -127, 127, 0, kGeneral),
    N(1690, "dbtA", -127, 127, 0, kGeneral), N(1691, "dbtB", -127, 127, 0, kGeneral),
    N(1692, "dbtC", -127, 127, 0, kGeneral), N(1693, "dbtD", -127, 127, 0, kGeneral),
    N(1694, "dbtE", -127, 127, 0, kGeneral), N(1695, "dbtF", -127, 127, 0, kGeneral),
    N(1696, "dbu0", 0, 1, 1, kGeneral), // range chosen
    N(1697, "dbu1", 0, 1, 1, kGeneral), // range chosen
    N(1698, "dbu2", 0, 1, 1, kGeneral), // range chosen
    N(1699, "dbu3", 0, 1, 1, kGeneral), // range chosen
    N(1700, "dbu4", 0, 1, 1, kGeneral), // range chosen
    N(1701, "dbu5", 0, 1, 1, kGeneral), // range chosen
    N(1702, "dbu6", 0, 1, 1, kGeneral), // range chosen
    N(1703, "dbu7", 0, 1, 1, kGeneral), // range chosen
    N(1704, "dbu8", 0, 1, 1, kGeneral), // range chosen
    N(1705, "dbu9", 0, 1, 1, kGeneral), // range chosen
    N(1706, "dbuA", 0, 1, 1, kGeneral), // range chosen
    N(1707, "dbuB", 0, 1, 1, kGeneral), // range chosen
    N(1708, "dbuC", 0, 1, 1, kGeneral), // range chosen
    N(1709, "dbuD", 0, 1, 1, kGeneral), // range chosen
    N(1710, "dbuE", 0, 1, 1, kGeneral), // range chosen
    N(1711, "dbuF", 0, 1, 1, kGeneral), // range chosen

    // Hidden note list
    N(1712, "acln", 0, 6, 1, kGeneral), N(1713, "ac1 ", 0, 127, 48, kGeneral, kKey), // range chosen
    N(1714, "ac2 ", 0, 127, 61, kGeneral, kKey), // range chosen
    N(1715, "ac3 ", 0, 127, 62, kGeneral, kKey), // range chosen
    N(1716, "ac4 ", 0, 127, 63, kGeneral, kKey), // range chosen
    N(1717, "ac5 ", 0, 127, 64, kGeneral, kKey), // range chosen
    N(1718, "ac6 ", 0, 127, 65, kGeneral, kKey), // range chosen

    // Chord and voice display outputs, pattern modes
    N(1719, "chmi", 0, 1, 0, kOutput), // chosen, chords from MIDI input off
    N(1720, "shvc", -1, 9999, -1, kOutput), // chosen, display
    N(1721, "root", -1, 9999, -1, kOutput), // chosen, display
    N(1722, "rotO", -1, 9999, -1, kOutput), // chosen, display
    N(1723, "type", -1, 9999, -1, kOutput), // chosen, display
    N(1724, "typO", -1, 9999, -1, kOutput), // chosen, display
    N(1725, "rulh", -1, 9999, -1, kOutput), // chosen, display
    N(1726, "rull", -1, 9999, -1, kOutput), // chosen, display
    N(1727, "rulg", -1, 9999, -1, kOutput), // chosen, display
    N(1728, "ruad", -1, 9999, -1, kOutput), // chosen, display
    N(1729, "ruav", -1, 9999, -1, kOutput), // chosen, display
    N(1730, "vcln", -1, 9999, -1, kOutput), // chosen, display
    N(1731, "vc0 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1732, "vc1 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1733, "vc2 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1734, "vc3 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1735, "vc4 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1736, "vc5 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1737, "vc0o", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1738, "vc1o", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1739, "vc2o", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1740, "vc3o", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1741, "vc4o", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1742, "vc5o", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1743, "vc0i", -1, 9999, -1, kOutput), // chosen, display
    N(1744, "vc1i", -1, 9999, -1, kOutput), // chosen, display
    N(1745, "vc2i", -1, 9999, -1, kOutput), // chosen, display
    N(1746, "vc3i", -1, 9999, -1, kOutput), // chosen, display
    N(1747, "vc4i", -1, 9999, -1, kOutput), // chosen, display
    N(1748, "vc5i", -1, 9999, -1, kOutput), // chosen, display
    N(1749, "vc0t", -1, 9999, -1, kOutput), // chosen, display
    N(1750, "vc1t", -1, 9999, -1, kOutput), // chosen, display
    N(1751, "vc2t", -1, 9999, -1, kOutput), // chosen, display
    N(1752, "vc3t", -1, 9999, -1, kOutput), // chosen, display
    N(1753, "vc4t", -1, 9999, -1, kOutput), // chosen, display
    N(1754, "vc5t", -1, 9999, -1, kOutput), // chosen, display
    N(1755, "vc0b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1756, "vc1b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1757, "vc2b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1758, "vc3b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1759, "vc4b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1760, "vc5b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1761, "shpv", -1, 9999, -1, kOutput), // chosen, display
    N(1762, "pv0c", -1, 9999, -1, kOutput), // chosen, display
    N(1763, "pv1c", -1, 9999, -1, kOutput), // chosen, display
    N(1764, "pv2c", -1, 9999, -1, kOutput), // chosen, display
    N(1765, "pv3c", -1, 9999, -1, kOutput), // chosen, display
    N(1766, "pv4c", -1, 9999, -1, kOutput), // chosen, display
    N(1767, "pv5c", -1, 9999, -1, kOutput), // chosen, display
    N(1768, "pv6c", -1, 9999, -1, kOutput), // chosen, display
    N(1769, "pv0 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1770, "pv1 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1771, "pv2 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1772, "pv3 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1773, "pv4 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1774, "pv5 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1775, "pv6 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1776, "pv0m", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1777, "pv1m", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1778, "pv2m", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1779, "pv3m", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1780, "pv4m", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1781, "pv5m", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1782, "pv6m", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1783, "pv0b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1784, "pv1b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1785, "pv2b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1786, "pv3b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1787, "pv4b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1788, "pv5b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1789, "pv6b", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1790, "shch", -1, 9999, -1, kOutput), // chosen, display
    N(1791, "chln", -1, 9999, -1, kOutput), // chosen, display
    N(1792, "ch0 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1793, "ch1 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1794, "ch2 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1795, "ch3 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1796, "ch4 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1797, "ch5 ", -1, 127, -1, kOutput, kKey), // chosen, display: a key
    N(1798, "ch0v", -1, 9999, -1, kOutput), // chosen, display
    N(1799, "ch1v", -1, 9999, -1, kOutput), // chosen, display
    N(1800, "ch2v", -1, 9999, -1, kOutput), // chosen, display
    N(1801, "ch3v", -1, 9999, -1, kOutput), // chosen, display
    N(1802, "ch4v", -1, 9999, -1, kOutput), // chosen, display
    N(1803, "ch5v", -1, 9999, -1, kOutput), // chosen, display
    N(1804, "ch0h", -1, 9999, -1, kOutput), // chosen, display
    N(1805, "ch1h", -1, 9999, -1, kOutput), // chosen, display
    N(1806, "ch2h", -1, 9999, -1, kOutput), // chosen, display
    N(1807, "ch3h", -1, 9999, -1, kOutput), // chosen, display
    N(1808, "ch4h", -1, 9999, -1, kOutput), // chosen, display
    N(1809, "ch5h", -1, 9999, -1, kOutput), // chosen, display
    N(1810, "ch0n", -1, 9999, -1, kOutput), // chosen, display
    N(1811, "ch1n", -1, 9999, -1, kOutput), // chosen, display
    N(1812, "ch2n", -1, 9999, -1, kOutput), // chosen, display
    N(1813, "ch3n", -1, 9999, -1, kOutput), // chosen, display
    N(1814, "ch4n", -1, 9999, -1, kOutput), // chosen, display
    N(1815, "ch5n", -1, 9999, -1, kOutput), // chosen, display
    N(1816, "bsnt", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1817, "bsts", -1, 9999, -1, kOutput), // chosen, display
    N(1818, "rtnt", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1819, "bs1 ", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1820, "bs2 ", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1821, "chty", -1, 9999, -1, kOutput), // chosen, display
    N(1822, "chst", -1, 9999, -1, kOutput), // chosen, display
    N(1823, "chup", -1, 9999, -1, kOutput), // chosen, display
    N(1824, "voic", -1, 9999, -1, kOutput), // chosen, display
    N(1825, "brng", -1, 9999, -1, kOutput), // chosen, display
    N(1826, "bslw", -1, 9999, -1, kOutput, kKey), // chosen, display, key mark chosen
    N(1827, "vice", -1, 9999, -1, kOutput), // chosen, display
    N(1828, "stri", -1, 9999, -1, kOutput), // chosen, display
    N(1829, "held", -1, 9999, -1, kOutput), // chosen, display
    N(1830, "chdt", -1, 70, -1, kOutput), N(1831, "chdr", -1, 11, -1, kOutput),
    N(1832, "chdb", -1, 11, -1, kOutput), N(1833, "chdp", 0, 4, 0, kOutput),
    N(1834, "chds", -1, 1, 0, kOutput), N(1835, "chdS", -1, 1, 0, kOutput), N(1836, "chdu", 0, 3, 0, kOutput),
    N(1837, "PtMd", 0, 3, 0, kGeneral), N(1838, "QdMd", 0, 1, 0, kOutput),
    N(1839, "PtDc", 0, 1, 0, kOutput), // chosen
};

const long guitarKnobsArrSize = static_cast<long>(sizeof guitarKnobsArr / sizeof guitarKnobsArr[0]);
static_assert(sizeof guitarKnobsArr / sizeof guitarKnobsArr[0] == guitar::config::kGuitarKnobs);
