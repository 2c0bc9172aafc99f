#pragma once
// The real private engine of a song export: a guitar engine of its own over a snapshot of
// the effect's guitar knobs (numbers only), with the effect's current user chord map. It
// plays into the export context and writes nothing back: the live knob set, its counters
// and the live engine stay as they were.
//
// Thread roles: [control], on the exporting thread.
#include "plugin/MidiExport.h"

#include <memory>

class QelEffect;

namespace plugin {

// Null when the effect has no guitar knob set.
std::unique_ptr<IExportEngine> MakeGuitarExportEngine(Zorvanta::ExportContext& context, QelEffect& effect);

} // namespace plugin
