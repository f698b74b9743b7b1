// Customer tables for end-to-end tests, written as SQLite files named taller.mdb.
//
// A FixtureTable is the column list of a CREATE TABLE (names and declared types, which
// decide how the data-access layer reads each column) and its rows in order. WriteClientes
// creates the file (replacing one of that name) with that table as "Clientes"; it answers
// false, with the SQLite message in *error, when the file cannot be written.
#ifndef CLIENTES_APP_E2E_FIXTURE_DATABASE_H_
#define CLIENTES_APP_E2E_FIXTURE_DATABASE_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace clientes::e2e {

// A stored value: NULL, an integer, a floating value or a text (UTF-8).
using SqlValue = std::variant<std::monostate, int64_t, double, std::string>;

struct FixtureTable {
  std::string columns;  // e.g. "Numero INTEGER, Nombre VARCHAR(30)"
  std::vector<std::vector<SqlValue>> rows;
};

bool WriteClientes(const std::filesystem::path& file, const FixtureTable& table,
                   std::string* error);

// n customers numbered 1..n in six columns: Numero INTEGER, Nombre VARCHAR(30), Telefono
// VARCHAR(12), Ciudad VARCHAR(20), Alta DATE, Saldo CURRENCY. Record k shows in the first
// column as k right-aligned in 10 characters.
FixtureTable NumberedCustomers(int n);

}  // namespace clientes::e2e

#endif  // CLIENTES_APP_E2E_FIXTURE_DATABASE_H_
