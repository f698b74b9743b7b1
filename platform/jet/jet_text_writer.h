// Text as a Jet 4 file stores it: UTF-16LE, or in the "compressed" form that starts with the
// bytes FF FE, where runs of characters whose high byte is 0 take one byte each and a 0x00
// byte switches between those runs and runs of two-byte characters.
//
// The compressed form is used only when it is allowed, shorter than plain UTF-16, and able to
// hold every character: a character whose low byte is 0 (U+0000, U+0100, U+4E00, the low half
// of many surrogate pairs, ...) would read as a switch, so text holding one stays plain. An
// empty text that may be compressed is the two marker bytes alone: readers (libmdb among them)
// take a value of no bytes for an empty field, not for an empty text.
// platform/access/jet_text.h reads both forms back. Pure; never fails.
#ifndef CLIENTES_PLATFORM_JET_JET_TEXT_WRITER_H_
#define CLIENTES_PLATFORM_JET_JET_TEXT_WRITER_H_

#include <string>
#include <string_view>

namespace clientes {

// The stored bytes of `text`; compressed when `compressible` and the rules above allow it.
std::string EncodeJetText(std::u16string_view text, bool compressible);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_JET_JET_TEXT_WRITER_H_
