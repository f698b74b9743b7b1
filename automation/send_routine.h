// The routine of the trace that a send to a TOleAuto runs as: "TOLEAUTO:" + the message name
// ("TOLEAUTO:OPEN"). The name is composed in a buffer kept between sends, so entering the
// routine allocates nothing once names of that length have been seen.
#ifndef CLIENTES_AUTOMATION_SEND_ROUTINE_H_
#define CLIENTES_AUTOMATION_SEND_ROUTINE_H_

#include <source_location>
#include <string>
#include <string_view>

#include "core/trace.h"

namespace clientes {

class SendRoutine {
 public:
  explicit SendRoutine(std::string_view message,
                       std::source_location at = std::source_location::current()) noexcept
      : routine_(Compose(message), at) {}

 private:
  static std::string_view Compose(std::string_view message) noexcept {
    static std::string buffer;
    try {
      buffer.assign("TOLEAUTO:");
      buffer.append(message);
    } catch (...) {  // out of memory: the trace shows the class alone
      return "TOLEAUTO";
    }
    return buffer;  // Routine copies it before the next send composes another
  }

  Routine routine_;
};

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_SEND_ROUTINE_H_
