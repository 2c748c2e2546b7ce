// The two records that live for the whole run: the settings file's image and the best results.
#pragma once

#include "data/hitlist.h"
#include "data/records.h"

namespace kerbona::data {

inline TSettingsRec Settings{};  // zero bytes until the file is read or saved
inline THitList HitList{};       // zero bytes until the first load

}  // namespace kerbona::data
