// The condition explanations: two fixed pages that explain in words the
// fourteen columns of the condition frequency table and the frequency each
// must reach; conditions 1 to 7 on the first page, 8 to 14 on the second.
#pragma once

#include "records/unit.h"

namespace reports {

// Prints both pages on `printer`; the output is the same in every run.
[[nodiscard]] smr::records::Status PrintConditionExplanations(smr::records::OutputUnit& printer);

}  // namespace reports
