// Text between R's strings and the bytes the model's input and tables pass
// through: R strings are read as UTF-8 (bytes as they are for strings marked
// "bytes"), and bytes become strings marked UTF-8 when they are UTF-8 and
// "bytes" otherwise, so that a name read from a file comes back unchanged.
// R's own threads only: these allocate R memory.
#pragma once

#include <Rcpp.h>

#include <string>
#include <string_view>

namespace smr_r {

// The bytes of an element of a character vector; "" for NA.
std::string_view Bytes(SEXP string);

// A CHARSXP of `bytes`.
SEXP StringOf(std::string_view bytes);

bool ValidUtf8(std::string_view bytes);

}  // namespace smr_r
