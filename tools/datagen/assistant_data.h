// The records the hired assistant's windows read from the static tables.
#pragma once

#include <vector>

#include "text_tables.h"

namespace datagen {

// Appends, to the tables in schema order: assistant positions 1 to 5 (the
// sample holds 0), a skill of category 3 (id 47), the assistants' job 3
// with its icon type, the voyage permit item 1500233 and towns 16 and 17
// as voyage destinations.
void AppendAssistantRecords(std::vector<std::vector<PlainRecord>>& tables);

}  // namespace datagen
