// Test support: drives an IDispatch object the way the automation bridge does, by name.
//
// Invoke makes one call with the given flags (a put names its last argument
// DISPID_PROPERTYPUT and passes no result); Send makes the bridge's attempts in its order
// (method call, property get, then with arguments a put by reference when the first is an
// object, then a plain put) and stops at the first that succeeds. Arguments are VARIANTs the
// call takes over and clears.
#ifndef CLIENTES_TESTING_BRIDGE_DISPATCH_FOR_TEST_H_
#define CLIENTES_TESTING_BRIDGE_DISPATCH_FOR_TEST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/interfaces.h"

namespace clientes::testing {

struct Outcome {
  Outcome() = default;
  Outcome(Outcome&& other) noexcept;
  Outcome& operator=(Outcome&&) = delete;
  ~Outcome();

  com::HRESULT hr = com::E_UNEXPECTED;
  com::VARIANT value{};
  std::string source;                     // UTF-8, from the EXCEPINFO of DISP_E_EXCEPTION
  std::string description;                // UTF-8, from the EXCEPINFO of DISP_E_EXCEPTION
  std::vector<uint16_t> attempts;         // the flags of each attempt Send made
  std::vector<com::HRESULT> attempt_hrs;  // and what each answered

  int32_t Int() const;                         // REQUIRES value VT_I4
  bool Bool() const;                           // REQUIRES value VT_BOOL
  std::u16string Text() const;                 // REQUIRES value VT_BSTR
  com::ComPtr<com::IDispatch> Object() const;  // REQUIRES value VT_DISPATCH
};

// A readable form of a VARIANT: its type and value, e.g. "I4 42", "BSTR Peña" (UTF-8),
// "CY -12.3400", "DECIMAL 123.45", "DATE 2000-01-01 12:00:00" (to the nearest second),
// "BOOL 1", "R8 2.5" (15 significant digits; R4 7), "BYTES 01 02", "NULL".
std::string VariantText(const com::VARIANT& value);

com::VARIANT I4(int32_t value);
com::VARIANT Str(std::u16string_view text);
com::VARIANT Str(std::string_view utf8);
com::VARIANT Disp(com::IDispatch* object);  // adds a reference

Outcome Invoke(com::IDispatch* object, std::string_view name, uint16_t flags,
               std::vector<com::VARIANT> args = {});
Outcome Send(com::IDispatch* object, std::string_view name, std::vector<com::VARIANT> args = {});
Outcome Put(com::IDispatch* object, std::string_view name, com::VARIANT value);

// The single Invoke under the calls above, on a member already looked up: `args` (in the
// caller's order) stay the caller's, `result` receives the value unless the call is a put, and
// `info` the exception's details; the caller clears both.
com::HRESULT InvokeById(com::IDispatch* object, com::DISPID dispid, uint16_t flags,
                        const std::vector<com::VARIANT>& args, com::VARIANT* result,
                        com::EXCEPINFO* info);

// A new object of a registered data-access class (registers the classes and initialises OLE
// on first use).
com::ComPtr<com::IDispatch> Create(std::string_view progid);

// Registers the data-access classes anew, so that the record sets made from now on deliver
// at most `characters` of a field's value (0: all of it), as a program that only shows
// values asks.
void RegisterDelivering(size_t characters);

// A connection opened on `connection_string` and a record set opened on `query` over it, as
// the application makes them; each fails the test (ADD_FAILURE) when a step fails.
struct OpenRecordset {
  com::ComPtr<com::IDispatch> connection;
  com::ComPtr<com::IDispatch> recordset;
};
OpenRecordset OpenQuery(std::string_view connection_string, std::string_view query);

// The connection string of the application with another Data Source.
std::string ConnectionStringFor(std::string_view data_source);

}  // namespace clientes::testing

#endif  // CLIENTES_TESTING_BRIDGE_DISPATCH_FOR_TEST_H_
