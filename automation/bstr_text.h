// Text between program strings and BSTRs, through the ANSI code page (code page 850).
//
// A program string goes over only up to its first NUL byte; a BSTR comes back whole, its
// length its own, so a NUL character inside a value (a text "A", NUL, "BC" in a database)
// comes back as a NUL byte and every character after it too. Characters the code page
// cannot hold come back as "?". Member names and exception texts travel the same way.
#ifndef CLIENTES_AUTOMATION_BSTR_TEXT_H_
#define CLIENTES_AUTOMATION_BSTR_TEXT_H_

#include <string>
#include <string_view>

#include "platform/com/bstr.h"

namespace clientes {

// A new BSTR holding 'bytes' up to the first NUL; the caller frees it with SysFreeString.
// The null BSTR when memory runs out.
com::BSTR StringToBstr(std::string_view bytes) noexcept;

// The program string of the whole BSTR, NUL characters included; "" for the null BSTR.
std::string BstrToString(const com::OLECHAR* text);

// Owns one BSTR for a scope.
class ScopedBstr {
 public:
  ScopedBstr() noexcept = default;
  explicit ScopedBstr(std::string_view bytes) noexcept : bstr_(StringToBstr(bytes)) {}
  ~ScopedBstr() { com::SysFreeString(bstr_); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;

  com::BSTR get() const noexcept { return bstr_; }
  void Reset(std::string_view bytes) noexcept {
    com::SysFreeString(bstr_);
    bstr_ = StringToBstr(bytes);
  }

 private:
  com::BSTR bstr_ = nullptr;
};

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_BSTR_TEXT_H_
