/*
 * Builds a small customer table in memory and stores such tables in a fresh SQLite file. Rows go
 * through one prepared INSERT inside a single transaction, so a failure on the way leaves none of
 * them stored. SQLite handles are owned by smart pointers, and each failing step returns through
 * one helper that copies the message while the connection is still open.
 */
#include "app/e2e/fixture_database.h"

#include <sqlite3.h>

#include <memory>

namespace clientes::e2e {

namespace {

struct CloseDatabase {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

bool Fail(sqlite3* db, std::string* error) {
  if (error) *error = db ? sqlite3_errmsg(db) : "cannot open the database";
  return false;
}

bool Bind(sqlite3_stmt* statement, int index, const SqlValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) {
    return sqlite3_bind_int64(statement, index, *i) == SQLITE_OK;
  }
  if (const auto* d = std::get_if<double>(&value)) {
    return sqlite3_bind_double(statement, index, *d) == SQLITE_OK;
  }
  if (const auto* s = std::get_if<std::string>(&value)) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding doesn't depend on the caller's
    // string.
    return sqlite3_bind_text(statement, index, s->data(), static_cast<int>(s->size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  }
  return sqlite3_bind_null(statement, index) == SQLITE_OK;
}

}  // namespace

bool WriteClientes(const std::filesystem::path& file, const FixtureTable& table,
                   std::string* error) {
  std::error_code ignored;
  // A missing file is no error here.
  std::filesystem::remove(file, ignored);
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open(file.c_str(), &raw);
  // Owned before the result is checked, since SQLite usually hands back a handle even when opening
  // fails, and it must be closed.
  std::unique_ptr<sqlite3, CloseDatabase> db(raw);
  if (opened != SQLITE_OK) return Fail(db.get(), error);

  const std::string create = "CREATE TABLE Clientes (" + table.columns + ")";
  if (sqlite3_exec(db.get(), create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Fail(db.get(), error);
  }
  if (!table.rows.empty()) {
    std::string insert = "INSERT INTO Clientes VALUES (";
    // The first row sets the parameter count: three values give "?, ?, ?". Later rows must have
    // the same length, because bindings survive the reset below.
    for (size_t i = 0; i < table.rows.front().size(); ++i) insert += i ? ", ?" : "?";
    insert += ")";
    sqlite3_stmt* raw_statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), insert.c_str(), -1, &raw_statement, nullptr) != SQLITE_OK) {
      return Fail(db.get(), error);
    }
    // Declared after db, so it is finalized first; sqlite3_close refuses while a statement is
    // open.
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(raw_statement);
    for (const std::vector<SqlValue>& row : table.rows) {
      for (size_t i = 0; i < row.size(); ++i) {
        // SQLite numbers parameters from 1.
        if (!Bind(statement.get(), static_cast<int>(i + 1), row[i])) return Fail(db.get(), error);
      }
      if (sqlite3_step(statement.get()) != SQLITE_DONE) return Fail(db.get(), error);
      sqlite3_reset(statement.get());
    }
  }
  if (sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Fail(db.get(), error);
  }
  return true;
}

FixtureTable NumberedCustomers(int n) {
  static const char* const kNames[] = {"Ana Muñoz", "Íñigo Peña", "José Núñez", "Lucía Ortiz"};
  static const char* const kCities[] = {"Málaga", "Cádiz", "León", "Ávila"};
  FixtureTable table;
  table.columns =
      "Numero INTEGER, Nombre VARCHAR(30), Telefono VARCHAR(12), Ciudad VARCHAR(20), Alta DATE, "
      "Saldo CURRENCY";
  for (int k = 1; k <= n; ++k) {
    const std::string phone = std::to_string(600000000 + k);
    // Stays within 10 to 27, always two digits: k = 17 gives 27, k = 18 gives 10.
    const std::string day = std::to_string(10 + k % 18);
    table.rows.push_back({int64_t{k}, std::string(kNames[k % 4]), phone,
                          std::string(kCities[k % 4]), "2008-10-" + day, k * 10.5});
  }
  return table;
}

}  // namespace clientes::e2e
