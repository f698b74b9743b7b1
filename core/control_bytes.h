// Text from outside the program (field values, paths, messages of the data source, the
// screen's cells) may hold control bytes. Shown by a terminal, bytes 0-31 and 127 could drive
// it (clear the screen, set the title, write the clipboard), so what the program writes to
// its logs and to the error output carries each of them as "?". Line feeds may be kept where
// they end the lines the program writes itself.
//
// The in-place form does nothing a signal handler may not do.
#ifndef CLIENTES_CORE_CONTROL_BYTES_H_
#define CLIENTES_CORE_CONTROL_BYTES_H_

#include <span>
#include <string>
#include <string_view>

namespace clientes {

enum class LineFeeds { kMasked, kKept };

// Turns every control byte of 'text' into "?"; line feeds stay with LineFeeds::kKept.
void MaskControlBytes(std::span<char> text, LineFeeds line_feeds) noexcept;

// A copy of 'text' with its control bytes masked.
std::string WithoutControlBytes(std::string_view text, LineFeeds line_feeds = LineFeeds::kMasked);

}  // namespace clientes

#endif  // CLIENTES_CORE_CONTROL_BYTES_H_
