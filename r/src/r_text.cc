/*
 * Converts between R's CHARSXPs and plain bytes. Bytes goes from R to bytes and StringOf from
 * bytes to R, using ValidUtf8 to choose the encoding mark. The views Bytes returns point into R's
 * memory, so they are good only while that memory is kept.
 */
#include "r_text.h"

#include <cstring>

namespace smr_r {

std::string_view Bytes(SEXP string) {
  if (string == NA_STRING) return {};
  switch (Rf_getCharCE(string)) {
    case CE_UTF8:
    case CE_BYTES:
      return {CHAR(string), static_cast<std::size_t>(LENGTH(string))};
    case CE_NATIVE:
    case CE_LATIN1:
    case CE_SYMBOL:
    case CE_ANY:
      break;
  }
  // Translated text may sit in R's transient storage, which is released when the call from R ends.
  const char* text = Rf_translateCharUTF8(string);
  return {text, std::strlen(text)};
}

SEXP StringOf(std::string_view bytes) {
  return Rf_mkCharLenCE(bytes.data(), static_cast<int>(bytes.size()),
                        ValidUtf8(bytes) ? CE_UTF8 : CE_BYTES);
}

bool ValidUtf8(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      return false;
    }
    // The length test comes first, so a sequence cut off by the end is refused before its second
    // byte is read.
    if (i + length > bytes.size() || byte(i + 1) < low || byte(i + 1) > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace smr_r
