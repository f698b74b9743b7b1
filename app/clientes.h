// The customer browser: the program's own logic from its entry routine MAIN to its end.
//
// MAIN binds the customer record set of "taller.mdb" in the current directory through the
// automation objects "adodb.connection" and "adodb.recordset", builds a full-screen browse
// of six columns over it, turns key presses into browse navigation and clears the screen
// when the user leaves with Esc. Every failure goes to the current error handler, a C++
// exception that escapes the browse, the bridge or the key loop too, as a run-time error
// (SubSystem "BASE") whose description is the exception's text.
//
// The program-wide values OCONEXION, ORECORDSET, OBRW and TECLA live for the whole run;
// ReleaseProgramValues drops them at the end, the automation objects with their
// interfaces.
#ifndef CLIENTES_APP_CLIENTES_H_
#define CLIENTES_APP_CLIENTES_H_

#include "core/value.h"

namespace clientes {

// The connection string MAIN opens.
inline constexpr const char* kConnectionString =
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\taller.mdb;Mode=ReadWrite|Share Deny None;"
    "Persist Security Info=False";

// The browse window; no cell of it shows more than its width of a value.
inline constexpr int kBrowseTop = 0, kBrowseLeft = 0, kBrowseBottom = 24, kBrowseRight = 79;
inline constexpr int kBrowseWidth = kBrowseRight - kBrowseLeft + 1;

// The entry routine. Returns after Esc; failures end the program through the handler.
void MAIN();

// Moves ORECORDSET n records (negative towards the first) and returns the number actually
// moved, with the same sign: a move past either end is pulled back onto the last or first
// record and reports only the records passed.
Value RecordsetSkip(const Value& n);

// Drops the program-wide values.
void ReleaseProgramValues() noexcept;

// The program-wide values, for tests that drive MAIN's pieces.
Value& OCONEXION();
Value& ORECORDSET();
Value& OBRW();
Value& TECLA();

}  // namespace clientes

#endif  // CLIENTES_APP_CLIENTES_H_
