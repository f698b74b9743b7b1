#include "platform/sqlite/sqlite_text_search.h"

#include <exception>
#include <optional>
#include <string_view>

#include "platform/sqlite/sqlite_values.h"

namespace clientes {
namespace {

std::string_view TextOf(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(value)))
              : std::string_view();
}

// Whether a stored value of SQLite type `type` holds the text: a text that stays a text is
// looked at where it lies (`text` gives it), any other value through the field's own text
// (`read` gives the field's value).
template <typename Text, typename Read>
bool StoredHoldsText(const TextSearch& search, int type, FieldKind kind, Text text, Read read) {
  if (type == SQLITE_NULL || type == SQLITE_BLOB) return false;
  if (type == SQLITE_TEXT && SqliteTextStaysText(kind)) return search.FoundIn(text());
  const std::optional<std::string> own = OwnText(read(), kind);
  return own && search.FoundIn(*own);
}

void DeleteSearch(void* search) { delete static_cast<TextSearch*>(search); }

void HoldsText(sqlite3_context* context, int /*argc*/, sqlite3_value** args) {
  const int kind_number = sqlite3_value_int(args[2]);
  if (kind_number < 0 || kind_number > static_cast<int>(FieldKind::kLongBinary)) {
    sqlite3_result_error(context, "clientes_holds_text: no such kind of field", -1);
    return;
  }
  const auto kind = static_cast<FieldKind>(kind_number);
  try {
    // The text is the same for every row: SQLite keeps it folded beside the statement.
    const auto* search = static_cast<const TextSearch*>(sqlite3_get_auxdata(context, 1));
    std::optional<TextSearch> own;
    if (search == nullptr) {
      own.emplace(TextOf(args[1]));
      search = &*own;
      sqlite3_set_auxdata(context, 1, new TextSearch(*own), DeleteSearch);
    }
    const bool holds = StoredHoldsText(
        *search, sqlite3_value_type(args[0]), kind, [&] { return TextOf(args[0]); },
        [&] { return ReadSqliteArgument(args[0], kind); });
    sqlite3_result_int(context, holds ? 1 : 0);
  } catch (const std::exception&) {  // no exception may cross SQLite: out of memory
    sqlite3_result_error_nomem(context);
  }
}

}  // namespace

int RegisterTextSearch(sqlite3* db) {
  return sqlite3_create_function_v2(db, kHoldsTextFunction, 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                    nullptr, HoldsText, nullptr, nullptr, nullptr);
}

std::string HoldsTextCall(const std::string& column, int text_parameter, FieldKind kind) {
  return std::string(kHoldsTextFunction) + "(" + column + ", ?" + std::to_string(text_parameter) +
         ", " + std::to_string(static_cast<int>(kind)) + ")";
}

bool ColumnHoldsText(const TextSearch& search, sqlite3_stmt* statement, int i, FieldKind kind) {
  return StoredHoldsText(
      search, sqlite3_column_type(statement, i), kind,
      [&] {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        return text
                   ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, i)))
                   : std::string_view();
      },
      [&] { return ReadSqliteValue(statement, i, kind); });
}

}  // namespace clientes
