// The PostgreSQL engine on a server of the tests' own, read against psql's own reading of
// the same rows.
#include "platform/postgres/postgres_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/com/text_conversion.h"
#include "platform/data/data_error.h"
#include "platform/data/record_window.h"
#include "platform/data/stop_request.h"
#include "testing/bridge/dispatch_for_test.h"
#include "testing/postgres/private_server.h"

namespace clientes {
namespace {

using testing::CsvRow;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::PrivateServer;
using testing::SharedServer;

::testing::Environment* const kServer =
    ::testing::AddGlobalTestEnvironment(new testing::ServerEnvironment);

constexpr char kShop[] = "shop";

// The whole keyword list goes in as the value of "dbname", a form libpq can expand into separate
// settings. Tests that need a password or options append them after it.
ServerParameters ParametersFor(const std::string& database,
                               const std::string& user = testing::kSuperuser) {
  return {{{"dbname", SharedServer().KeywordList(database, user)}}};
}

std::unique_ptr<Database> OpenShop() { return OpenPostgresDatabase(ParametersFor(kShop)); }

// Whether a float is the one psql wrote as `psql`.
template <class Float>
bool SameFloat(Float value, const std::string& psql) {
  // NaN compares unequal even to itself, so it needs its own test.
  if (psql == "NaN") return std::isnan(value);
  if (psql == "Infinity" || psql == "-Infinity") {
    return std::isinf(value) && (value < 0) == (psql[0] == '-');
  }
  // The text is parsed straight into the type under test, so a float is rounded once, as the
  // engine's value should be, and not first to a double. The comparison can then be exact.
  Float read{};
  std::from_chars(psql.data(), psql.data() + psql.size(), read);
  return read == value;
}

// Whether `value` is what psql printed as `text` (none: NULL).
bool SameAsPsql(const FieldValue& value, const std::optional<std::string>& text, std::string* why) {
  // Fills in the explanation and returns false, so that it can stand after || in the returns
  // below: it runs just when the comparison before it has failed, and leaves `why` untouched on a
  // match.
  const auto differ = [&](const std::string& what) {
    *why = what + " against psql's " + text.value_or("NULL");
    return false;
  };
  if (!text) return std::holds_alternative<std::monostate>(value) || differ("a value");
  // One overload for each type a FieldValue can hold. Currency and Decimal fail outright: the
  // engine is expected to hand numeric values over as text, so meeting either of them is itself a
  // difference.
  struct Visitor {
    const std::string& psql;
    bool operator()(std::monostate) const { return false; }
    bool operator()(bool v) const { return psql == (v ? "t" : "f"); }
    bool operator()(uint8_t v) const { return psql == std::to_string(v); }
    bool operator()(int16_t v) const { return psql == std::to_string(v); }
    bool operator()(int32_t v) const { return psql == std::to_string(v); }
    bool operator()(int64_t v) const { return psql == std::to_string(v); }
    bool operator()(float v) const { return SameFloat(v, psql); }
    bool operator()(double v) const { return SameFloat(v, psql); }
    bool operator()(const Currency&) const { return false; }
    bool operator()(const Decimal&) const { return false; }
    bool operator()(const DateTime& v) const {
      std::string_view date = psql;
      // Cuts off a time zone offset before parsing. The dashes within a date stand at positions 4
      // and 7, so only a sign after position 10 can be an offset: in "2024-06-01 14:00:00+02" it
      // is at 19, while "2024-06-01" is left whole.
      if (const size_t sign = date.find_last_of("+-"); sign != std::string::npos && sign > 10) {
        date = date.substr(0, sign);
      }
      const std::optional<DateTime> parsed = ParseIsoDateTime(date);
      return parsed && *parsed == v;
    }
    bool operator()(const std::string& v) const { return v == psql; }
    bool operator()(const Bytes& v) const {
      // Builds bytea's hex form, a backslash and x and then two lower-case digits a byte, high
      // half first: 0x00 0xff 0x10 becomes \x00ff10.
      std::string hex = "\\x";
      for (uint8_t byte : v) {
        constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
      }
      return hex == psql;
    }
  };
  return std::visit(Visitor{*text}, value) || differ("another value");
}

// Every record of a window from the first to the last, each field whole.
std::vector<std::vector<FieldValue>> WalkForward(RecordWindow& window) {
  std::vector<std::vector<FieldValue>> rows;
  // An empty result has no first record to move to, and gives no rows.
  if (!window.MoveFirst()) return rows;
  while (!window.Eof()) {
    std::vector<FieldValue> row;
    for (size_t c = 0; c < window.Columns().size(); ++c) row.push_back(window.Value(c, 0));
    rows.push_back(std::move(row));
    window.Move(1);
  }
  return rows;
}

// The same records read from the last to the first, then reversed, so that both walks can be
// compared with one expected list. A row skipped or repeated when stepping back over a batch shows
// up as a difference from the forward order.
std::vector<std::vector<FieldValue>> WalkBackward(RecordWindow& window) {
  std::vector<std::vector<FieldValue>> rows;
  if (!window.MoveLast()) return rows;
  while (!window.Bof()) {
    std::vector<FieldValue> row;
    for (size_t c = 0; c < window.Columns().size(); ++c) row.push_back(window.Value(c, 0));
    rows.push_back(std::move(row));
    window.Move(-1);
  }
  std::reverse(rows.begin(), rows.end());
  return rows;
}

// Compares cell by cell. The sizes are asserted first because the loops index both lists with the
// same numbers; a failed assertion leaves this helper alone, and the calling test goes on.
void ExpectRowsAsPsql(const std::vector<std::vector<FieldValue>>& rows,
                      const std::vector<CsvRow>& expected, const std::string& what) {
  ASSERT_EQ(rows.size(), expected.size()) << what;
  for (size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), expected[r].size()) << what << " row " << r;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      std::string why;
      EXPECT_TRUE(SameAsPsql(rows[r][c], expected[r][c], &why))
          << what << " row " << r << " column " << c << ": " << why;
    }
  }
}

// Runs the action and gives the message of the DataError it throws. Without an error it gives a
// text that no expected message contains, so the matcher fails and prints it; an exception of
// another type is not caught and fails the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const DataError& error) {
    return error.what();
  }
  return "(no error)";
}

class PostgresEngine : public ::testing::Test {
 protected:
  // Builds the shared database once, before the first test of the suite. PostgreSQL refuses to
  // drop or create a database inside a transaction block, so each of those has a call of its own.
  static void SetUpTestSuite() {
    PrivateServer& server = SharedServer();
    server.Sql("DROP DATABASE IF EXISTS shop");
    server.Sql("CREATE DATABASE shop");
    // One relation for each way of reading: a two-column key over text with accents and mixed
    // case, a table without a key and with gaps left by deletes, a sorted view, a materialized
    // view, an empty table, a partitioned table without a key, and a name with spaces and quotes.
    // The id 9007199254740993 is 2^53 + 1, which a double cannot hold.
    server.Sql(R"sql(
      CREATE TABLE pedidos (tienda text, numero int, fecha date, importe numeric(10, 2),
                            PRIMARY KEY (tienda, numero));
      INSERT INTO pedidos SELECT (ARRAY['Álava', 'Zamora', 'burgos', 'Ávila'])[g % 4 + 1], g,
        DATE '2024-01-01' + g, g * 1.25 FROM generate_series(1, 700) AS g;
      CREATE TABLE registro (linea int, texto text);
      INSERT INTO registro SELECT g, repeat('x', g % 50) || g FROM generate_series(1, 3000) AS g;
      DELETE FROM registro WHERE linea % 3 = 0 OR linea BETWEEN 1000 AND 1800;
      CREATE VIEW caros AS SELECT tienda, numero, importe FROM pedidos WHERE importe > 500
        ORDER BY importe DESC;
      CREATE MATERIALIZED VIEW resumen AS SELECT tienda, count(*) AS pedidos, sum(importe)
        FROM pedidos GROUP BY tienda;
      CREATE TABLE vacia (id int PRIMARY KEY, nombre text);
      CREATE TABLE por_fecha (dia date, dato text) PARTITION BY RANGE (dia);
      CREATE TABLE por_fecha_2024 PARTITION OF por_fecha
        FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');
      INSERT INTO por_fecha SELECT DATE '2024-01-01' + g, 'd' || g FROM generate_series(0, 99) g;
      CREATE TABLE "Clientes ""Mayores""" (id bigint PRIMARY KEY, "Nombre Completo" text);
      INSERT INTO "Clientes ""Mayores""" VALUES (9007199254740993, 'Ana'), (-1, 'Luis');
    )sql",
               kShop);
  }
};

TEST_F(PostgresEngine, EveryShapeReadsItsRowsBothWaysAsPsqlDoes) {
  struct Case {
    const char* table;
    const char* psql;  // the same rows, in the order the engine reads them
  };
  // The ORDER BY on psql's side spells out the order each relation should be read in: the key's
  // columns, ctid where there is no key, or none at all where the relation's own order is kept.
  const Case cases[] = {
      {"pedidos", "SELECT * FROM pedidos ORDER BY tienda, numero"},
      {"registro", "SELECT * FROM registro ORDER BY ctid"},
      {"caros", "SELECT * FROM caros"},
      {"resumen", "SELECT * FROM resumen ORDER BY ctid"},
      {"vacia", "SELECT * FROM vacia"},
      {"por_fecha", "SELECT * FROM por_fecha"},
      {"Clientes \"Mayores\"", "SELECT * FROM \"Clientes \"\"Mayores\"\"\" ORDER BY id"},
  };
  const std::unique_ptr<Database> database = OpenShop();
  for (const Case& c : cases) {
    const std::vector<CsvRow> expected = SharedServer().Csv(c.psql, kShop);
    // Brackets let a name hold spaces and double quotes as they are, so the last case passes its
    // name without SQL's doubled quotes.
    RecordWindow window(database->Query("SELECT * FROM [" + std::string(c.table) + "]"), 40);
    ExpectRowsAsPsql(WalkForward(window), expected, std::string(c.table) + " forward");
    ExpectRowsAsPsql(WalkBackward(window), expected, std::string(c.table) + " backward");
    EXPECT_EQ(window.Count(), static_cast<int64_t>(expected.size())) << c.table;
    // Long moves land where the ordinals say, from either end or the window.
    for (const int64_t ordinal : {int64_t{1}, static_cast<int64_t>(expected.size()) / 2,
                                  static_cast<int64_t>(expected.size()) - 3, int64_t{400}}) {
      // Small relations have no such place and skip it: with 4 rows the ordinals tried are 1, 2
      // and 1, and 400 is passed over; with none, all four are.
      if (ordinal < 1 || ordinal > static_cast<int64_t>(expected.size())) continue;
      ASSERT_TRUE(window.MoveTo(ordinal)) << c.table << " " << ordinal;
      std::string why;
      // Ordinals count from 1 and the expected rows from 0, hence the minus one.
      EXPECT_TRUE(
          SameAsPsql(window.Value(0, 0), expected[static_cast<size_t>(ordinal - 1)][0], &why))
          << c.table << " at " << ordinal << ": " << why;
    }
  }
}

TEST_F(PostgresEngine, ValuesOfEveryTypeAreExact) {
  struct Case {
    const char* type;
    const char* literal;
    FieldKind kind;
    FieldValue expected;
  };
  // Each case becomes one column of a single table, in this order. Values that a DateTime does not
  // carry here (infinity, a year BC, a fraction of a second) are expected as text although their
  // column is still a date, and numerics keep the digits of their declared scale: -0.5 in
  // numeric(8, 3) reads as "-0.500".
  const Case cases[] = {
      {"boolean", "true", FieldKind::kBoolean, true},
      {"smallint", "-32768", FieldKind::kInt16, int16_t{-32768}},
      {"integer", "2147483647", FieldKind::kInt32, int32_t{2147483647}},
      {"bigint", "9223372036854775807", FieldKind::kInt64, int64_t{9223372036854775807}},
      {"bigint", "-9007199254740993", FieldKind::kInt64, int64_t{-9007199254740993}},
      {"oid", "4294967295", FieldKind::kInt64, int64_t{4294967295}},
      {"real", "3.4028235e+38", FieldKind::kSingle, 3.4028235e+38f},
      {"double precision", "0.1", FieldKind::kDouble, 0.1},
      {"double precision", "'-Infinity'", FieldKind::kDouble,
       -std::numeric_limits<double>::infinity()},
      {"numeric", "12345678901234567890.123456789012", FieldKind::kDecimal,
       std::string("12345678901234567890.123456789012")},
      {"numeric(8, 3)", "-0.5", FieldKind::kDecimal, std::string("-0.500")},
      {"money", "12.34", FieldKind::kMemo, std::string("$12.34")},
      {"varchar(12)", "'Peña'", FieldKind::kText, std::string("Peña")},
      {"char(6)", "'ab'", FieldKind::kText, std::string("ab    ")},
      {"text", "E'dos\\nlíneas'", FieldKind::kMemo, std::string("dos\nlíneas")},
      {"date", "'2024-02-29'", FieldKind::kDate, *ParseIsoDateTime("2024-02-29")},
      {"date", "'infinity'", FieldKind::kDate, std::string("infinity")},
      {"date", "'0044-03-15 BC'", FieldKind::kDate, std::string("0044-03-15 BC")},
      {"timestamp", "'2024-02-29 13:45:10'", FieldKind::kDate,
       *ParseIsoDateTime("2024-02-29 13:45:10")},
      {"timestamp", "'2024-02-29 13:45:10.25'", FieldKind::kDate,
       std::string("2024-02-29 13:45:10.25")},
      // In the session's time zone, which the connection's options set here.
      {"timestamptz", "'2024-06-01 12:00:00+00'", FieldKind::kDate,
       *ParseIsoDateTime("2024-06-01 14:00:00")},
      {"time", "'10:30:05'", FieldKind::kMemo, std::string("10:30:05")},
      {"interval", "'1 day 02:03:04'", FieldKind::kMemo, std::string("1 day 02:03:04")},
      {"bytea", "'\\x00ff10'", FieldKind::kLongBinary, Bytes{0x00, 0xff, 0x10}},
      {"uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", FieldKind::kGuid,
       std::string("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")},
      {"json", "'{\"a\": [1, 2]}'", FieldKind::kMemo, std::string("{\"a\": [1, 2]}")},
      {"jsonb", "'{\"b\": 1, \"a\": [1,2]}'", FieldKind::kMemo,
       std::string("{\"a\": [1, 2], \"b\": 1}")},
      {"integer[]", "'{1,NULL,3}'", FieldKind::kMemo, std::string("{1,NULL,3}")},
      {"humor", "'contento'", FieldKind::kMemo, std::string("contento")},
      {"saldo", "12.5", FieldKind::kDecimal, std::string("12.50")},
      {"codigo", "'AB12'", FieldKind::kText, std::string("AB12")},
      {"name", "'pg_class'", FieldKind::kText, std::string("pg_class")},
  };
  PrivateServer& server = SharedServer();
  // Column n comes first, so case i is column i + 1 everywhere below.
  std::string create = "DROP TABLE IF EXISTS tipos; CREATE TABLE tipos (n int PRIMARY KEY";
  std::string values = "INSERT INTO tipos VALUES (1";
  for (size_t i = 0; i < std::size(cases); ++i) {
    create += ", c" + std::to_string(i) + " " + cases[i].type;
    values += ", " + std::string(cases[i].literal);
  }
  // The domain codigo is dropped before codigo_base, on which it rests; the two nested domains
  // check that the base type, varchar(4), is found through both. The second row sets n alone,
  // which leaves NULL in every tested column.
  server.Sql(
      "DROP TYPE IF EXISTS humor; CREATE TYPE humor AS ENUM ('triste', 'contento');"
      "DROP DOMAIN IF EXISTS saldo; CREATE DOMAIN saldo AS numeric(9, 2);"
      "DROP DOMAIN IF EXISTS codigo; DROP DOMAIN IF EXISTS codigo_base;"
      "CREATE DOMAIN codigo_base AS varchar(4); CREATE DOMAIN codigo AS codigo_base;" +
          create + "); " + values + "); INSERT INTO tipos (n) VALUES (2);",
      kShop);
  ServerParameters parameters = ParametersFor(kShop);
  // Fixes the zone so that the timestamptz case does not depend on the machine: 12:00 at +00 in
  // June is 14:00 in Madrid.
  parameters.keywords.emplace_back("options", "-c TimeZone=Europe/Madrid");
  const std::unique_ptr<Database> database = OpenPostgresDatabase(parameters);
  RecordWindow window(database->Query("SELECT * FROM tipos"), 0);
  const std::vector<std::vector<FieldValue>> rows = WalkForward(window);
  ASSERT_EQ(rows.size(), 2u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(window.Columns()[i + 1].kind, c.kind) << c.type;
    EXPECT_EQ(rows[0][i + 1], c.expected) << c.type << " " << c.literal;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[1][i + 1])) << c.type << " NULL";
  }
  // The 12 here is the position of varchar(12) in the cases, and the 1 skips column n. Adding or
  // removing a case before it moves this number, which only happens to equal the declared length.
  EXPECT_EQ(window.Columns()[1 + 12].defined_size, 12) << "varchar(12)";
  // The same through a query of the user's, in its own order.
  RecordWindow query(database->Query("SELECT * FROM tipos ORDER BY n"), 0);
  // The ORDER BY makes this a query of its own rather than a whole table, so it takes the engine's
  // other route. Sorting by n, the primary key, must give the same two rows.
  EXPECT_EQ(WalkForward(query), rows);
}

TEST_F(PostgresEngine, ALongValueComesCutUntilItIsAskedForWhole) {
  PrivateServer& server = SharedServer();
  // Each text is 200000 times "ñandú ", which is 6 characters but 8 bytes in UTF-8, and each bytea
  // is 100000 bytes of 0xab. CREATE TABLE AS copies the rows but not the primary key, so the
  // second table has to be read by place.
  server.Sql(
      "DROP TABLE IF EXISTS notas; CREATE TABLE notas (id int PRIMARY KEY, texto text, datos "
      "bytea);"
      "INSERT INTO notas SELECT g, repeat('ñandú ', 200000), decode(repeat('ab', 100000), 'hex') "
      "FROM generate_series(1, 3) AS g;"
      "DROP TABLE IF EXISTS notas_sin_clave; CREATE TABLE notas_sin_clave AS SELECT * FROM notas;",
      kShop);
  const std::unique_ptr<Database> database = OpenShop();
  for (const char* query : {"SELECT * FROM notas", "SELECT * FROM notas_sin_clave",
                            "SELECT texto, datos FROM notas ORDER BY id"}) {
    std::unique_ptr<ResultSet> result = database->Query(query);
    // The text and the bytes are the last two columns in all three queries, whether or not an id
    // comes before them.
    const size_t text = result->Columns().size() - 2, bytes = text + 1;
    const RowBatch batch = result->ReadRows({.count = 10, .held_length = 40});
    ASSERT_EQ(batch.rows.size(), 3u) << query;
    const Row& row = batch.rows[0];
    ASSERT_EQ(row.partial.size(), result->Columns().size()) << query;
    EXPECT_TRUE(row.partial[text] && row.partial[bytes]) << query;
    // The cut counts characters, not bytes: six repeats make 36, and the 4 of "ñand" reach 40.
    // Counting bytes would have stopped after five.
    EXPECT_EQ(std::get<std::string>(row.values[text]), "ñandú ñandú ñandú ñandú ñandú ñandú ñand")
        << query;
    EXPECT_EQ(std::get<Bytes>(row.values[bytes]).size(), 40u) << query;
    // A length of 0 asks for the whole value, here 200000 * 8 = 1600000 bytes; the 100 used
    // further down asks for just the start.
    const std::optional<FieldValue> whole = result->ReadField(row.key, text, 0);
    ASSERT_TRUE(whole) << query;
    EXPECT_EQ(std::get<std::string>(*whole).size(), 200000u * 8) << query;
    const std::optional<FieldValue> start = result->ReadField(row.key, bytes, 100);
    EXPECT_EQ(std::get<Bytes>(*start), Bytes(100, 0xab)) << query;
    // Wanted whole, a very long value waits to be asked for alone.
    const RowBatch whole_rows = result->ReadRows({.count = 1, .held_length = 0});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(whole_rows.rows[0].values[text])) << query;
    EXPECT_TRUE(whole_rows.rows[0].partial[text]) << query;
  }
}

TEST_F(PostgresEngine, FindRunsOnTheServerWithTheTextAsItIs) {
  PrivateServer& server = SharedServer();
  // The rows are chosen to catch a search text taken as a LIKE pattern. With % as a wildcard,
  // "50%" would also find row 2; with _ as one, "_" would find every row that has a text. Row 6
  // matches only if case is ignored, Ñ included, and row 8 is NULL and must never be found.
  server.Sql(
      "DROP TABLE IF EXISTS frases; CREATE TABLE frases (id int PRIMARY KEY, texto text);"
      "INSERT INTO frases VALUES (1, 'sube un 50% hoy'), (2, 'sube un 500 hoy'), "
      "(3, 'guion_bajo'), (4, 'guionXbajo'), (5, 'barra \\ sola'), (6, 'SUBE UN 50% MAÑANA'),"
      "(7, 'it''s'), (8, NULL);"
      "DROP TABLE IF EXISTS frases_sin_clave; CREATE TABLE frases_sin_clave AS "
      "SELECT * FROM frases ORDER BY id;",
      kShop);
  struct Case {
    const char* text;
    std::vector<int64_t> ordinals;  // of the records found forward from the first
  };
  const Case cases[] = {{"50%", {1, 6}}, {"_", {3}},    {"\\", {5}},         {"'", {7}},
                        {"mañana", {6}}, {"%", {1, 6}}, {"nada de esto", {}}};
  const std::unique_ptr<Database> database = OpenShop();
  for (const char* table : {"frases", "frases_sin_clave", "(SELECT * FROM frases ORDER BY id)"}) {
    // The entry in parentheses serves as a label for messages; its query is the plain ordered
    // SELECT, which gives the third way of reading. The ids run in reading order in all three, so
    // they equal the ordinals expected.
    const std::string query = table[0] == '(' ? std::string("SELECT * FROM frases ORDER BY id")
                                              : "SELECT * FROM " + std::string(table);
    RecordWindow window(database->Query(query), 40);
    for (const Case& c : cases) {
      window.MoveFirst();
      std::vector<int64_t> found;
      // The first search may stop on the record the window is at. The later ones must leave it
      // out, or they would find the same record for ever.
      bool include = true;
      while (window.Find(1, c.text, Direction::kForward, include)) {
        found.push_back(window.Ordinal());
        include = false;
      }
      EXPECT_EQ(found, c.ordinals) << table << " forward " << c.text;
      window.MoveLast();
      std::vector<int64_t> back;
      include = true;
      while (window.Find(1, c.text, Direction::kBackward, include)) {
        // Records found from the end arrive in descending order; putting each at the front gives
        // the ascending list the forward search is compared with.
        back.insert(back.begin(), window.Ordinal());
        include = false;
      }
      EXPECT_EQ(back, c.ordinals) << table << " backward " << c.text;
    }
  }
}

TEST_F(PostgresEngine, FindFromAnEndCountsThePlaceFromThere) {
  const std::unique_ptr<Database> database = OpenShop();
  for (const char* table : {"pedidos", "registro", "caros"}) {
    std::unique_ptr<ResultSet> result = database->Query("SELECT * FROM " + std::string(table));
    const int64_t count = result->Count();
    // No starting row is given, so the search begins at the end its direction implies.
    const std::optional<FoundRow> first = result->FindRow({.column = 1, .text = "1"});
    const std::optional<FoundRow> last =
        result->FindRow({.direction = Direction::kBackward, .column = 1, .text = "1"});
    ASSERT_TRUE(first && last) << table;
    // The place counts from that end; reading there shows the row found.
    const RowBatch at_first = result->ReadRows({.skip = first->steps - 1, .count = 1});
    EXPECT_EQ(at_first.rows[0].key, first->key) << table;
    const RowBatch at_last =
        result->ReadRows({.direction = Direction::kBackward, .skip = last->steps - 1, .count = 1});
    EXPECT_EQ(at_last.rows[0].key, last->key) << table;
    EXPECT_LE(first->steps, count) << table;
  }
}

TEST_F(PostgresEngine, TheListOfTablesIsEverySchemaTheUserCanRead) {
  PrivateServer& server = SharedServer();
  server.Sql("DROP DATABASE IF EXISTS listado");
  server.Sql("CREATE DATABASE listado");
  // Two tables named clientes test when a schema is needed, and a schema and a view with capitals,
  // a space and an accent test the quoting. Only public.clientes is analysed, so it alone should
  // show an estimate. The role cajero may read two tables; it gets nothing on secreto,
  // ventas.clientes or the view.
  server.Sql(
      "CREATE TABLE clientes (id int PRIMARY KEY, nombre text);"
      "INSERT INTO clientes SELECT g, 'n' || g FROM generate_series(1, 20000) g;"
      "CREATE SCHEMA ventas; CREATE TABLE ventas.clientes (id int);"
      "CREATE TABLE ventas.facturas (id int, total numeric, fecha date);"
      "CREATE VIEW ventas.grandes AS SELECT * FROM ventas.facturas WHERE total > 100;"
      "CREATE SCHEMA \"Archivo Viejo\"; CREATE MATERIALIZED VIEW \"Archivo Viejo\".\"Año\" AS "
      "SELECT 1 AS uno;"
      "CREATE TABLE secreto (clave text); REVOKE ALL ON secreto FROM PUBLIC;"
      "GRANT CONNECT ON DATABASE listado TO cajero; GRANT USAGE ON SCHEMA ventas TO cajero;"
      "GRANT SELECT ON clientes, ventas.facturas TO cajero;"
      "ANALYZE clientes;",
      "listado");
  const std::unique_ptr<Database> database = OpenPostgresDatabase(ParametersFor("listado"));
  std::vector<std::string> names;
  for (const TableEntry& table : database->Tables()) {
    // Each listed name must open as it stands, which ties Tables to the lookup in Query.
    EXPECT_NO_THROW(database->Query("SELECT * FROM [" + table.name + "]")) << table.name;
    names.push_back(table.name + (table.view ? " (view)" : "") + " " +
                    std::to_string(table.field_count) +
                    (table.estimated_rows ? " ~" + std::to_string(*table.estimated_rows) : ""));
    EXPECT_FALSE(table.stated_rows) << table.name;
  }
  // Relations in the search path come first, then the rest by schema and name. The first one is
  // visible but shares its name with ventas.clientes, so it carries its schema; secreto is unique
  // and goes bare.
  EXPECT_THAT(names, ::testing::ElementsAre("public.clientes 2 ~20000", "secreto 1",
                                            "\"Archivo Viejo\".\"Año\" 1", "ventas.clientes 1",
                                            "ventas.facturas 3", "ventas.grandes (view) 3"));
  // A user sees what he may read; every name opens.
  ServerParameters parameters = ParametersFor("listado", testing::kPasswordRole);
  parameters.keywords.emplace_back("password", testing::kPassword);
  const std::unique_ptr<Database> reader = OpenPostgresDatabase(parameters);
  names.clear();
  for (const TableEntry& table : reader->Tables()) {
    names.push_back(table.name);
    EXPECT_NO_THROW(reader->Query("SELECT * FROM [" + table.name + "]")) << table.name;
  }
  // This user cannot read ventas.clientes, so the name clientes is unique for him and loses the
  // schema it had in the superuser's list.
  EXPECT_THAT(names, ::testing::ElementsAre("clientes", "ventas.facturas"));
  // The lookup finds relations whatever the user's rights, so the message says permission denied
  // and not that the table is missing.
  EXPECT_THAT(ErrorOf([&] { reader->Query("SELECT * FROM secreto"); }),
              HasSubstr("Cannot read \"secreto\" on the PostgreSQL server \"" +
                        SharedServer().socket_directory().string() +
                        ":5432\": permission denied for the user \"cajero\"."));
}

TEST_F(PostgresEngine, TheSessionHoldsNothingBetweenReadsAndOnlyReads) {
  const std::unique_ptr<Database> database = OpenShop();
  RecordWindow window(database->Query("SELECT * FROM registro"), 40);
  // Moves past the first records, so that the session has done real reading before its state is
  // looked at.
  window.Move(100);
  const std::vector<CsvRow> sessions = SharedServer().Csv(
      "SELECT state, backend_xmin IS NULL, application_name FROM pg_stat_activity "
      "WHERE datname = 'shop' AND application_name = 'postgres_test'");
  ASSERT_EQ(sessions.size(), 1u);
  // Idle means that no transaction is open, and a null backend_xmin that no snapshot is held which
  // would keep vacuum from removing old rows. One row in the list also shows that there is a
  // single connection.
  EXPECT_EQ(sessions[0], (CsvRow{"idle", "t", "postgres_test"}));
  SharedServer().Sql("DROP SEQUENCE IF EXISTS turno; CREATE SEQUENCE turno", kShop);
  EXPECT_THAT(ErrorOf([&] { RecordWindow change(database->Query("SELECT nextval('turno')"), 0); }),
              HasSubstr("cannot execute nextval() in a read-only transaction"));
  // RETURNING gives the statement columns, so the check for queries without rows does not stop it.
  // Count is asked for as well, so that the test does not end before the statement has had to run.
  EXPECT_THAT(ErrorOf([&] { database->Query("DELETE FROM registro RETURNING *")->Count(); }),
              HasSubstr("syntax error"));
  // Of 3000 rows the setup deleted the 1000 multiples of 3 and the 801 from 1000 to 1800, 267 of
  // which are in both groups: 3000 - 1534 = 1466. The same number here proves that the DELETE
  // removed nothing.
  EXPECT_EQ(SharedServer().Csv("SELECT count(*) FROM registro", kShop)[0][0], "1466");
}

TEST_F(PostgresEngine, FaultsAreSentencesWithoutThePassword) {
  PrivateServer& server = SharedServer();
  struct Case {
    const char* what;
    ServerParameters parameters;
    std::string expected;
  };
  // Copied into the cases below, so it must be complete, password included, before they are built.
  ServerParameters wrong = ParametersFor(kShop, testing::kPasswordRole);
  wrong.keywords.emplace_back("password", "no-es-esta-clave");
  const Case cases[] = {
      {"no server",
       {{{"dbname", "host=/tmp/no-such-server-here dbname=shop"}}},
       "Cannot connect to the database \"shop\" on the PostgreSQL server "
       "\"/tmp/no-such-server-here:5432\": No such file or directory"},
      {"no database", ParametersFor("no_such_db"), "database \"no_such_db\" does not exist"},
      {"no password", ParametersFor(kShop, testing::kPasswordRole),
       "the server asks for a password, and none was given"},
      {"wrong password", wrong, "password authentication failed for user \"cajero\""},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf([&] { OpenPostgresDatabase(c.parameters); });
    EXPECT_THAT(error, HasSubstr(c.expected)) << c.what;
    EXPECT_THAT(error, Not(HasSubstr("no-es-esta-clave"))) << c.what;
    // libpq's own messages end in a line break and can run over several lines, while the user
    // should get one sentence.
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
  }
  const std::unique_ptr<Database> database = OpenShop();
  // A bracketed name is looked up by the engine, which words the error itself. The next query has
  // a WHERE, so it goes to the server as it is and brings back the server's message.
  EXPECT_EQ(ErrorOf([&] { database->Query("SELECT * FROM [no_hay]"); }),
            "The table or view \"no_hay\" is not found in the database \"shop\" on the "
            "PostgreSQL server \"" +
                server.socket_directory().string() + ":5432\".");
  EXPECT_THAT(ErrorOf([&] { database->Query("SELECT * FROM no_hay WHERE x"); }),
              HasSubstr("relation \"no_hay\" does not exist"));
  // A prepared statement can hold just one command, so the server turns the second one away.
  EXPECT_THAT(ErrorOf([&] { database->Query("SELECT 1; SELECT 2"); }),
              HasSubstr("cannot insert multiple commands"));
}

TEST_F(PostgresEngine, ALostConnectionIsMadeAgainOnceQuietly) {
  PrivateServer& server = SharedServer();
  const std::unique_ptr<Database> database = OpenShop();
  RecordWindow window(database->Query("SELECT * FROM pedidos"), 40);
  // Ends the engine's connection from the server's side, without the engine being told; it can
  // only notice at its next read.
  server.Sql(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
      "WHERE application_name = 'postgres_test'");
  window.Move(300);  // past the window: read again, on a new connection
  // The move starts from record 1, so 300 steps lead to 301: the place was kept across the new
  // connection.
  EXPECT_EQ(window.Ordinal(), 301);
  EXPECT_EQ(window.Count(), 700);
  // With the server gone, the read fails with a sentence.
  server.StopImmediately();
  const std::string error = ErrorOf([&] { window.MoveLast(); });
  // The server is shared by the tests, so it is started again before anything is checked, whatever
  // the message turns out to be.
  server.Start();
  EXPECT_THAT(error, HasSubstr("The connection to the PostgreSQL server"));
  EXPECT_THAT(error, HasSubstr("was lost and cannot be made again"));
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  // Once the server is back, the next read connects again.
  ASSERT_TRUE(window.MoveLast());
  // The same window goes on working: a failed attempt to reconnect must not leave it unusable.
  EXPECT_EQ(window.Ordinal(), 700);
}

TEST_F(PostgresEngine, AStatementWaitsForALockOnlySoLong) {
  PrivateServer& server = SharedServer();
  const std::unique_ptr<Database> database = OpenShop();
  // Opened before the lock is taken, because opening also asks the server about the table and
  // could itself have to wait.
  std::unique_ptr<ResultSet> result = database->Query("SELECT * FROM pedidos");
  // ACCESS EXCLUSIVE is the one lock mode that blocks even a plain SELECT. The sleep keeps the
  // transaction, and so the lock, for up to 60 seconds, far longer than the wait allowed below.
  server.StartBackground("BEGIN; LOCK TABLE pedidos IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(60)",
                         kShop);
  // The lock is taken once the background session shows it.
  for (int i = 0; i < 100; ++i) {
    const std::vector<CsvRow> locks = server.Csv(
        "SELECT count(*) FROM pg_locks WHERE mode = 'AccessExclusiveLock' "
        "AND relation = 'pedidos'::regclass",
        kShop);
    if (locks[0][0] == "1") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const auto start = std::chrono::steady_clock::now();
  const std::string error = ErrorOf([&] { result->Count(); });
  const auto waited = std::chrono::steady_clock::now() - start;
  server.StopBackground();
  EXPECT_THAT(error, HasSubstr("another session holds a lock on it"));
  EXPECT_LT(waited, std::chrono::seconds(15));  // the lock's time limit is 5 seconds
  // With the lock gone the same result counts again, so the timeout did not spoil the session.
  EXPECT_EQ(result->Count(), 700);
}

TEST_F(PostgresEngine, TheUserCanStopALongStatement) {
  const std::unique_ptr<Database> database = OpenShop();
  // Run to its end, this would take about 1000 * 0.05 = 50 seconds. The sleep returns a value that
  // is not NULL, so the condition holds for every row and its only effect is the delay.
  std::unique_ptr<ResultSet> result = database->Query(
      "SELECT g FROM generate_series(1, 1000) AS g WHERE pg_sleep(0.05) IS NOT NULL");
  const auto start = std::chrono::steady_clock::now();
  int asked = 0;
  std::string error;
  {
    // Answers yes from the third time it is asked, so the statement is already running when it is
    // stopped. The braces end the request before the last query, which would otherwise be stopped
    // too.
    StopRequestScope stop([&] { return ++asked >= 3; });
    error = ErrorOf([&] { result->Count(); });
  }
  EXPECT_THAT(error, HasSubstr("Stopped at the user's request"));
  // Far below the 50 seconds of the full statement, so the stop must have reached the server's
  // work and not waited for its end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The session goes on.
  EXPECT_EQ(database->Query("SELECT * FROM pedidos")->Count(), 700);
}

TEST_F(PostgresEngine, TheAutomationObjectsOpenAServerByTheirConnectionString) {
  const std::string connection_string =
      "Provider=PostgreSQL;Data Source=" + SharedServer().socket_directory().string() +
      ";Initial Catalog=shop;User ID=" + testing::kPasswordRole + ";Password=" + testing::kPassword;
  // The list test gave cajero rights in another database; grants on tables hold only in their own,
  // so shop needs this one.
  SharedServer().Sql("GRANT SELECT ON pedidos TO cajero", kShop);
  testing::OpenRecordset opened = testing::OpenQuery(connection_string, "SELECT * FROM pedidos");
  ASSERT_TRUE(opened.recordset);
  testing::Outcome shown = testing::Send(opened.connection.Get(), "ConnectionString");
  // The string read back keeps the user but must have lost the password.
  EXPECT_EQ(com::Utf16ToUtf8(shown.Text()),
            "Provider=PostgreSQL;Data Source=" + SharedServer().socket_directory().string() +
                ";Initial Catalog=shop;User ID=cajero");
  EXPECT_EQ(testing::Send(opened.recordset.Get(), "RecordCount").Int(), 700);
  // The user and password of Open sign in in place of the string's.
  com::ComPtr<com::IDispatch> connection = testing::Create("adodb.connection");
  // Names a user other than the one who signs in, and no password, so Open can only succeed if its
  // own arguments win.
  const std::string without =
      "Provider=PostgreSQL;Data Source=" + SharedServer().socket_directory().string() +
      ";Initial Catalog=shop;User ID=nadie";
  const testing::Outcome open =
      testing::Send(connection.Get(), "Open",
                    {testing::Str(without), testing::Str(std::string_view(testing::kPasswordRole)),
                     testing::Str(std::string_view(testing::kPassword))});
  EXPECT_EQ(open.hr, com::S_OK) << open.description;
  // 1 is ADO's adStateOpen.
  EXPECT_EQ(testing::Send(connection.Get(), "State").Int(), 1);
}

}  // namespace
}  // namespace clientes
