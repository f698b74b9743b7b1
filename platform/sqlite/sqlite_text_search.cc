/*
 * Runs a record set's text search inside SQLite, row by row, on the field's text as SQLite gives
 * it. The searched text is prepared at the first row that needs it and then found again through
 * SQLite's auxiliary data.
 */
#include "platform/sqlite/sqlite_text_search.h"

#include <exception>
#include <optional>
#include <string_view>

#include "platform/data/find_text.h"

namespace clientes {
namespace {

std::string_view TextOf(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(value)))
              : std::string_view();
}

void DeleteSearch(void* search) { delete static_cast<TextSearch*>(search); }

void HoldsText(sqlite3_context* context, int /*argc*/, sqlite3_value** args) {
  // The type is looked at before any text is asked for. A number passes and is searched in its
  // text form.
  const int type = sqlite3_value_type(args[0]);
  if (type == SQLITE_NULL || type == SQLITE_BLOB) {
    sqlite3_result_int(context, 0);
    return;
  }
  try {
    // The text is the same for every row: SQLite keeps it folded beside the statement.
    const auto* search = static_cast<const TextSearch*>(sqlite3_get_auxdata(context, 1));
    std::optional<TextSearch> own;
    if (search == nullptr) {
      own.emplace(TextOf(args[1]));
      search = &*own;
      // SQLite owns this copy from here on and may delete it at once, even within the call, so
      // this row searches with `own`.
      sqlite3_set_auxdata(context, 1, new TextSearch(*own), DeleteSearch);
    }
    sqlite3_result_int(context, search->FoundIn(TextOf(args[0])) ? 1 : 0);
  } catch (const std::exception&) {  // no exception may cross SQLite: out of memory
    sqlite3_result_error_nomem(context);
  }
}

}  // namespace

int RegisterTextSearch(sqlite3* db) {
  return sqlite3_create_function_v2(db, kHoldsTextFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                    nullptr, HoldsText, nullptr, nullptr, nullptr);
}

}  // namespace clientes
