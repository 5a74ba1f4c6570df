// The three model constants of a run and the one rule that says whether a
// set of them can be simulated. Every front end (the dialogue, the command
// line, the bindings) fills the same struct and asks the same check.
#pragma once

#include "smr/model.h"

namespace model {

using smr::BadConstant;
using smr::CheckConstants;
using smr::Constant;
using smr::ModelConstants;

}  // namespace model
