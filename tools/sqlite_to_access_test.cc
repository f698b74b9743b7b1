// The copy of an SQLite table into a new Access file, read back by mdbtools' own commands and
// by the program's data-access objects, value for value; and what the copy refuses.
#include "tools/sqlite_to_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/jet/jet_table.h"
#include "testing/access/access_round_trip_for_test.h"
#include "testing/files/files_for_test.h"

namespace clientes {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class SqliteToAccess : public ::testing::Test {
 protected:
  // A new SQLite database made by `sql`, copied into taller.mdb.
  void Copy(const std::string& sql) {
    testing::RunSql(source_, sql);
    CopySqliteTableToAccess(source_, "Clientes", target_);
  }

  testing::ScratchDir dir_;
  const fs::path source_ = dir_ / "taller.sqlite";
  const fs::path target_ = dir_ / "taller.mdb";
};

// Every kind of field in 2,000 records (about 120 data pages), each field empty in some of
// them; texts in Spanish, Greek and Japanese, with the euro sign, quotes, commas, line breaks
// and tabs; memos short, compressed and too long to be compressed. (The data-access objects
// read an Access table whole, within 2 seconds, also in the sanitizer build: a few thousand
// records.)
TEST_F(SqliteToAccess, EveryKindOfFieldComesBackThroughMdbtoolsAndTheRecordset) {
  Copy(R"sql(
    CREATE TABLE Clientes (Numero INTEGER, Nombre VARCHAR(40), Alta DATE, Saldo CURRENCY,
                           Peso DOUBLE, Activo BOOLEAN NOT NULL, Piezas SMALLINT,
                           Nivel TINYINT, Notas TEXT);
    CREATE TEMP TABLE textos (i INTEGER PRIMARY KEY, v TEXT);
    INSERT INTO textos (i, v) VALUES
      (0, 'José Muñoz'), (1, 'Peña ñandú'), (2, '5 € de señal'), (3, '漢字とかな'),
      (4, 'Ελληνικά'), (5, 'comillas " y, comas'), (6, 'barra \ invertida'), (7, ''),
      (8, 'Ünïcödé Straße');
    CREATE TEMP TABLE notas (i INTEGER PRIMARY KEY, v TEXT);
    INSERT INTO notas (i, v) VALUES
      (0, 'Revisión de frenos'), (1, 'línea 1' || char(10) || 'línea 2' || char(9) || 'fin'),
      (2, replace(hex(zeroblob(500)), '0', 'a') || 'ñ'),
      (3, replace(hex(zeroblob(600)), '00', 'ñ€')), (4, ''), (5, '€');
    WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 2000)
    INSERT INTO Clientes SELECT
      CASE k WHEN 1 THEN -2147483648 WHEN 2 THEN 2147483647 WHEN 3 THEN NULL
             ELSE (k * 7919) % 2000001 - 1000000 END,
      CASE WHEN k % 11 = 0 THEN NULL ELSE (SELECT v FROM textos WHERE i = k % 9) END,
      CASE WHEN k % 13 = 0 THEN NULL
           ELSE datetime(2415020.5 + (k * 7907) % 73000 + ((k * 3607) % 86400) / 86400.0) END,
      CASE WHEN k % 17 = 0 THEN NULL WHEN k = 4 THEN 922337203685.4775
           ELSE ((k * 104729) % 20000000 - 10000000) / 100.0 END,
      CASE WHEN k % 19 = 0 THEN NULL WHEN k = 5 THEN 1e300 WHEN k = 6 THEN -2.5e-300
           ELSE k / 7.0 - 200 END,
      k % 3 = 0,
      CASE WHEN k % 23 = 0 THEN NULL WHEN k = 7 THEN -32768 ELSE k % 32768 END,
      CASE WHEN k % 29 = 0 THEN NULL ELSE k % 256 END,
      CASE WHEN k % 2 = 0 THEN NULL ELSE (SELECT v FROM notas WHERE i = k % 6) END
    FROM n;
  )sql");
  testing::ExpectMdbtoolsGiveBack(source_, target_);
  testing::ExpectSameThroughTheRecordset(source_, target_);
}

// Values mdbtools cannot print (dates before 1900 or in year 9999, fractions of a second,
// characters beyond the Basic Multilingual Plane) and the ends of each range.
TEST_F(SqliteToAccess, EdgeValuesComeBackExactlyThroughTheRecordset) {
  Copy(R"sql(
    CREATE TABLE Clientes (Numero INTEGER, Nombre VARCHAR(255), Alta DATE, Saldo CURRENCY,
                           Peso DOUBLE, Notas TEXT);
    INSERT INTO Clientes VALUES
      (1, '😀', '0100-01-01', '-900000000000000.5678', -0.0, 'a😀b'),
      (2, 'a' || char(0) || 'b', '9999-12-31 23:59:59', '900000000000000.1234', 4.9e-324, ''),
      (3, '', '1899-12-29 06:00:00', -0.0001, 1.7976931348623157e308, char(0)),
      (4, replace(hex(zeroblob(127)), '00', 'ñ') || '€', '2024-02-29 23:59:59.999', 0, 0.1,
       replace(hex(zeroblob(1000)), '00', '€'));
  )sql");
  testing::ExpectSameThroughTheRecordset(source_, target_);
}

TEST_F(SqliteToAccess, RefusesWhatAnAccessTableCannotHoldAndLeavesNoFile) {
  struct Case {
    std::string sql;
    std::string reason;
  };
  // 22 memo fields need more usage maps than one page holds; 120 fields with long names,
  // more definition than one page holds.
  std::string memos = "CREATE TABLE Clientes (m0 TEXT", fields = "CREATE TABLE Clientes (c0 INT";
  for (int i = 1; i < 22; ++i) memos += ", m" + std::to_string(i) + " TEXT";
  for (int i = 1; i < 120; ++i) fields += ", campo_de_numero_" + std::to_string(i) + " INT";
  const Case cases[] = {
      {memos + ");",
       "The table has too many memo fields: their usage maps do not fit in the file's page of "
       "maps."},
      {fields + ");",
       "The table's 120 fields and their names do not fit in one table definition page."},
      {"CREATE TABLE Clientes (Numero INTEGER); INSERT INTO Clientes VALUES (1), (3000000000);",
       "Record 2 cannot be written: its field \"Numero\" holds a value that a Long Integer "
       "field cannot hold."},
      {"CREATE TABLE Clientes (Alta DATE); INSERT INTO Clientes VALUES ('mañana');",
       "Record 1 cannot be written: its field \"Alta\" holds a value that a Date/Time field "
       "cannot hold."},
      {"CREATE TABLE Clientes (Nombre VARCHAR(3)); INSERT INTO Clientes VALUES ('Peña');",
       "Record 1 cannot be written: its field \"Nombre\" holds 4 characters, more than the "
       "field's 3."},
      {"CREATE TABLE Clientes (Activo BOOLEAN); INSERT INTO Clientes VALUES (1), (NULL);",
       "Record 2 cannot be written: its field \"Activo\" is empty, which a Yes/No field "
       "cannot be."},
      {"CREATE TABLE Clientes (Notas TEXT); INSERT INTO Clientes VALUES "
       "(replace(hex(zeroblob(2100)), '00', '€'));",
       "Record 1 cannot be written: its 4221 bytes are more than an Access data page holds."},
      {"CREATE TABLE Clientes (Foto BLOB);",
       "The field \"Foto\" cannot be written to an Access file: its type \"BLOB\" has no "
       "Access field here."},
      {"CREATE TABLE Clientes (Dato);",
       "The field \"Dato\" cannot be written to an Access file: it has no declared type."},
      {"CREATE TABLE Otra (Numero INTEGER);", "no such table: Clientes"},
  };
  for (const Case& c : cases) {
    fs::remove(source_);
    testing::RunSql(source_, c.sql);
    try {
      CopySqliteTableToAccess(source_, "Clientes", target_);
      ADD_FAILURE() << "copied: " << c.sql;
    } catch (const AccessWriteError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.reason));
    }
    EXPECT_FALSE(fs::exists(target_)) << c.sql;
  }

  // The SQLite file is never overwritten by its own copy.
  testing::RunSql(source_, "CREATE TABLE Clientes (Numero INTEGER);");
  const std::string before = testing::ReadFileBytes(source_);
  EXPECT_THROW(CopySqliteTableToAccess(source_, "Clientes", dir_ / "." / source_.filename()),
               AccessWriteError);
  EXPECT_EQ(testing::ReadFileBytes(source_), before);
}

// What may stand where sqlite-to-access writes: after the copy it is still what it was. A
// device or a FIFO gets the whole file as it stands; anything else is refused with the
// writer's error, nothing written.
class CopyToAName : public testing::StandingNameTest {};

TEST_P(CopyToAName, LeavesItAsItWas) {
  const fs::path source = dir_ / "source.db";
  testing::RunSql(source,
                  "CREATE TABLE Clientes (Numero INTEGER, Nombre VARCHAR(20));"
                  "INSERT INTO Clientes VALUES (1, 'Peña'), (2, 'Ruiz');");
  CopySqliteTableToAccess(source, "Clientes", dir_ / "reference.db");
  try {
    CopySqliteTableToAccess(source, "Clientes", path_);
    EXPECT_TRUE(GetParam().written_in_place);
  } catch (const AccessWriteError& error) {
    EXPECT_FALSE(GetParam().written_in_place) << error.what();
    EXPECT_EQ(std::string(error.what()), "The Access file is not written to \"" + path_.string() +
                                             "\": " + GetParam().refusal +
                                             ", and only a regular file is ever replaced.");
  }
  ExpectStillWhatItWas(testing::ReadFileBytes(dir_ / "reference.db"),
                       {"reference.db", "source.db"});
}

INSTANTIATE_TEST_SUITE_P(CopyTargets, CopyToAName, ::testing::ValuesIn(testing::kStandingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clientes
