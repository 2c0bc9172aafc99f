#pragma once
// The texts that name the editor's module: its name, its About image and the help text of
// the direct MIDI mode.
//
// Thread roles: constant texts [any].

namespace Zorvanta {

// "Kavelin".
const char* GetModuleName();
// "about-kavel.png".
const char* GetModuleAboutImage();
// One line per articulation of the direct mode, name and keys and channels separated by
// a tab, lines joined by line feeds with none after the last.
const char* GetDirectModeText();

} // namespace Zorvanta
