#pragma once
// The containers a storage hands the sampler about one bank: item lists, the bank's
// description and a record's parameter bytes. Each builder holds the bank lock while it
// reads.
//
// Item list: a "ZVDF" list of type "LITM" holding, per item, a "LIST" of type "ITEM" with
// "ISNM" (the name, left out when empty), "IINB" (number), "IIID" (record id) and, only
// when the item's flag is not 0, "IIDR" (1).
//
// Kinds: 1 presets (every live preset; flag 0), 2 banks (every live bank; its flag),
// 3 programs of the bank record parentId (its flag), 4 keys of the program record
// parentId: nothing for a program whose flag is not 0, else one item per distinct low key
// (0 to 255) of its readable regions, in record order, named after the first region with
// that key and carrying its id, the key as number and flag 1.
//
// Thread roles: [control].

#include <cstdint>

#include "bankdb/SDB.h"
#include "base/IData.h"

namespace Zorvanta {

// The item count, *out receiving a new container (one reference for the caller); -1 and
// null when the parent is not a live record of the right type, a listed record cannot be
// read, the kind is unknown or memory is short.
int BuildItemList(CSDB& bank, int kind, uint32_t parentId, IData** out);

// A new bank description ("ZVDF"/"LFLD", bank/SDBRecords.h) from the bank's first live
// information record; false and null when there is none or it cannot be read.
bool BuildBankInfo(CSDB& bank, IData** out);

// *out receives null, or a copy of the parameter bytes of the live record id of type 0 or
// 16 to 21 (samples read description only). True when such a record was read, also when
// it has no parameter bytes.
bool CopyItemData(CSDB& bank, uint32_t id, IData** out);

} // namespace Zorvanta
