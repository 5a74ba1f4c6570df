// Text that goes into the SVG pictures and the HTML page. Station names come
// from input files and may hold anything: markup characters, control bytes,
// bytes that are not UTF-8. The documents must stay well-formed whatever the
// input, and show the name as written.
#pragma once

#include <string>
#include <string_view>

namespace plots {

// Valid UTF-8 that an XML 1.0 document may hold, with & < > " ' written as
// character references, so the result is safe as XML or HTML text and inside
// a quoted attribute value alike. Every byte that does not belong to a
// well-formed UTF-8 sequence (overlong forms and surrogates included), every
// control character (U+0000 to U+001F, tab and line ends too, U+007F to
// U+009F) and the noncharacters U+FFFE and U+FFFF become U+FFFD, one per
// offending byte or character.
std::string EscapeMarkup(std::string_view text);

}  // namespace plots
