// The real tabla in a real terminal (tmux) on a PostgreSQL server of the tests' own: the list
// of tables, each shape of table's first screen read cell by cell against psql's CSV of the
// same rows, find, the value box, Ctrl+End, and the faults, with the password looked for in
// everything the program shows, writes and is seen with.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tabla/e2e/tabla_e2e_for_test.h"
#include "testing/files/files_for_test.h"
#include "testing/postgres/private_server.h"

namespace clientes::tabla::e2e {
namespace {

namespace fs = std::filesystem;
using clientes::testing::CsvRow;
using clientes::testing::PrivateServer;
using clientes::testing::ScratchDir;
using clientes::testing::SharedServer;
using std::chrono::milliseconds;

::testing::Environment* const kServer =
    ::testing::AddGlobalTestEnvironment(new clientes::testing::ServerEnvironment);

// An index counted from zero, so this is the 25th row, and a snapshot must hold more than 24 rows
// before it is read.
constexpr int kStatusRow = 24;
constexpr char kShop[] = "tienda";

// Cuts spaces only, at both ends. A text of nothing but spaces is already empty after the loop, so
// the search for a first character fails and the result is empty.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

// Looks for the text anywhere in the status row, so a short one can match too much: "record 1" is
// also in "record 10". Callers that mean exactly record 1 pass it with the two spaces that follow
// the number.
bool WaitForStatus(TmuxSession& tmux, const std::string& text, Snapshot* screen,
                   milliseconds timeout = TmuxSession::kDefaultWait) {
  return tmux.WaitUntil(
      [&](const Snapshot& s) {
        return s.rows.size() > kStatusRow && s.rows[kStatusRow].find(text) != std::string::npos;
      },
      screen, timeout);
}

// A prefix test on the status row: one space, the name, two spaces. The closing spaces keep a name
// from matching a longer one that begins with it.
bool ShowsTable(const Snapshot& screen, const std::string& name) {
  return screen.rows.size() > kStatusRow &&
         screen.rows[kStatusRow].rfind(" " + name + "  ", 0) == 0;
}

// The list's rows: each one's cells between the column bars.
std::vector<std::vector<std::string>> ListedRows(const Snapshot& screen) {
  std::vector<std::vector<std::string>> listed;
  // The first three rows and the last are not list rows. Adding to r, rather than taking 1 from
  // the size, keeps an empty snapshot from wrapping round to a huge unsigned bound.
  for (size_t r = 3; r + 1 < screen.rows.size(); ++r) {
    std::vector<std::string> parts;
    const std::string& row = screen.rows[r];
    size_t at = 0;
    // The column bar is three bytes in UTF-8, hence the step of 3. In "a │ b" the bar is at byte
    // 2, so the next cell starts at byte 5.
    for (size_t bar; (bar = row.find("\xE2\x94\x82", at)) != std::string::npos; at = bar + 3) {
      parts.push_back(Trimmed(row.substr(at, bar - at)));
    }
    // What follows the last bar is a cell too; for a view's estimate it is empty, and it still has
    // to count towards the four.
    parts.push_back(Trimmed(row.substr(std::min(at, row.size()))));
    // A listed table has at least four cells and a name in the first, so blank rows and rows
    // without enough bars drop out here.
    if (parts.size() < 4 || parts[0].empty()) continue;
    listed.push_back(parts);
  }
  return listed;
}

// psql's text of a field of a type as the other readers' text is compared with tabla's
// cells (tabla_e2e_for_test.h): a logical as 1 or 0, bytea as its hex digits, a timestamp
// with a time zone as its local time.
Field AsOtherReadersWrite(const std::optional<std::string>& psql, const std::string& type) {
  // A null stays apart from an empty text, which the third record of tipos has in nombre.
  if (!psql) return std::nullopt;
  if (type == "boolean") return std::string(*psql == "t" ? "1" : "0");
  if (type == "bytea") {
    // psql writes bytea as \x and lower-case digits. The two leading characters go and the rest is
    // raised: \x00ff7a becomes 00FF7A, and an empty bytea, a bare \x, becomes an empty text.
    std::string hex = psql->substr(2);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
  }
  // "2024-06-01 12:00:00+00" has 22 characters, and the first 19 are the date and time without the
  // offset. "infinity" is too short to be cut, and a value with a fraction of a second is left
  // whole.
  if (type == "timestamptz" && psql->size() > 19 && psql->find('.') == std::string::npos) {
    return psql->substr(0, 19);
  }
  return psql;
}

// Up to 22 rows of a query as psql reads them, with the table's column names and types.
Table PsqlTable(const std::string& table, const std::string& order) {
  PrivateServer& server = SharedServer();
  Table result;
  std::vector<std::string> types;
  // Leaves out system columns and dropped ones and keeps attnum's order, which is the order of
  // SELECT *. That is what lets types[c] below belong to field c of each row.
  for (const CsvRow& column : server.Csv(
           "SELECT attname, format_type(atttypid, NULL) FROM pg_attribute WHERE attrelid = '" +
               table + "'::regclass AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
           kShop)) {
    result.names.push_back(column[0].value_or(""));
    types.push_back(column[1].value_or(""));
    // format_type spells the type out in full; the short name is the one AsOtherReadersWrite tests
    // for.
    if (types.back() == "timestamp with time zone") types.back() = "timestamptz";
  }
  // ExpectFirstScreen wants as many rows here as the screen has, so the limit must equal the
  // number of records a full first screen shows. If the screen's height changes, this number
  // changes with it.
  for (const CsvRow& row :
       server.Csv("SELECT * FROM " + table + " " + order + " LIMIT 22", kShop)) {
    std::vector<Field> fields;
    for (size_t c = 0; c < row.size(); ++c) fields.push_back(AsOtherReadersWrite(row[c], types[c]));
    result.rows.push_back(std::move(fields));
  }
  return result;
}

// Compares only the columns the screen has room for, but every record row on it. The ASSERT lines
// leave this function alone, and the calling test goes on after it.
void ExpectFirstScreen(const Snapshot& screen, const Table& expected, const std::string& what) {
  const std::vector<std::string> headings = ScreenHeadings(screen);
  const std::vector<int> widths = ScreenWidths(screen);
  const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
  size_t shown = 0;
  // Counts the columns on view, stopping at the first empty heading. A heading may be cut to its
  // column's width, so it need only be the beginning of the column's name.
  for (; shown < headings.size() && shown < expected.names.size(); ++shown) {
    if (headings[shown].empty()) break;
    EXPECT_EQ(expected.names[shown].rfind(headings[shown], 0), 0u)
        << what << ": heading " << shown << "\n"
        << screen.Dump();
  }
  // Without this a screen with no headings would pass, because the loop over the cells would then
  // compare nothing.
  ASSERT_GT(shown, 0u) << what << "\n" << screen.Dump();
  // Equal counts also keep expected.rows[r] within its range in the loop below.
  ASSERT_EQ(cells.size(), expected.rows.size()) << what << "\n" << screen.Dump();
  for (size_t r = 0; r < cells.size(); ++r) {
    for (size_t c = 0; c < shown && c < cells[r].size(); ++c) {
      std::string why;
      EXPECT_TRUE(ShowsField(cells[r][c], expected.rows[r][c], widths[c], &why))
          << what << " row " << r + 1 << " field " << expected.names[c] << ": " << why << "\n"
          << screen.Dump();
    }
  }
}

std::string ReadFile(const fs::path& path) { return clientes::testing::ReadFileBytes(path); }

std::string CommandLineOf(int pid) {
  std::string line = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  // Linux parts the arguments in cmdline with zero bytes; as spaces they read as one line in a
  // failure message.
  for (char& c : line) c = c == '\0' ? ' ' : c;
  return line;
}

// The database is built once for the suite and its rows are not changed by the tests, so they can
// run in any order. The scratch directory belongs to each test's own fixture object.
class TablaPostgres : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PrivateServer& server = SharedServer();
    // Dropping first lets the suite be set up again on the same server. PostgreSQL refuses both
    // statements inside a transaction block, so each is sent by itself.
    server.Sql(std::string("DROP DATABASE IF EXISTS ") + kShop);
    server.Sql(std::string("CREATE DATABASE ") + kShop);
    // The tests rest on these figures. A quarter of the 900 apuntes are deleted, leaving 675;
    // importe passes 3000 when g passes 2400, so grandes has 600 rows; a million rows of lenta at
    // half a millisecond each take over eight minutes. The second pedidos, in archivo, makes a
    // name that two schemas share. secreto is left out of the GRANT on purpose, for the permission
    // fault. ANALYZE comes last because the estimates in the list depend on it.
    server.Sql(R"sql(
      CREATE TABLE pedidos (tienda text, numero int, fecha date, importe numeric(10, 2),
                            PRIMARY KEY (tienda, numero));
      INSERT INTO pedidos SELECT (ARRAY['Álava', 'Zamora', 'Burgos', 'Ávila'])[g % 4 + 1], g,
        DATE '2024-01-01' + g, g * 1.25 FROM generate_series(1, 3000) AS g;
      CREATE TABLE apuntes (linea int, texto varchar(30));
      INSERT INTO apuntes SELECT g, 'apunte ' || g FROM generate_series(1, 900) AS g;
      DELETE FROM apuntes WHERE linea % 4 = 0;
      CREATE VIEW grandes AS SELECT numero, tienda, importe FROM pedidos WHERE importe > 3000
        ORDER BY importe DESC;
      CREATE TABLE vacia (id int PRIMARY KEY, nombre text);
      CREATE TYPE humor AS ENUM ('triste', 'contento');
      CREATE TABLE tipos (n int PRIMARY KEY, si boolean, corto smallint, largo bigint,
        real4 real, doble double precision, exacto numeric, dia date, momento timestamp,
        zona timestamptz, hora time, lapso interval, bytes bytea, id uuid, doc json,
        docb jsonb, lista int[], animo humor, nombre varchar(12));
      INSERT INTO tipos VALUES
        (1, true, -32768, 9223372036854775807, 1.5, 0.1, 12345678901234567890.125, '2024-02-29',
         '2024-02-29 13:45:10', '2024-06-01 12:00:00+00', '10:30:05', '1 day 02:03:04',
         '\x00ff7a', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '{"a": [1, 2]}', '{"b": 1}',
         '{1,NULL,3}', 'contento', 'Peña'),
        (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
         NULL, NULL, NULL, NULL),
        (3, false, 7, -9007199254740993, -2.25, 1e300, -0.5, 'infinity', '1999-12-31 23:59:59',
         '2024-01-01 00:00:00+00', '00:00:00', '-3 mons', '\x', NULL, 'null', '[]', '{}',
         'triste', '');
      CREATE TABLE largo (id int PRIMARY KEY, texto text);
      INSERT INTO largo SELECT g, 'inicio ' || g || ' ' || repeat('ñ', 1000000) || ' fin'
        FROM generate_series(1, 3) AS g;
      CREATE VIEW lenta AS SELECT g AS n, 'fila ' || g AS texto
        FROM generate_series(1, 1000000) AS g WHERE pg_sleep(0.0005) IS NOT NULL;
      CREATE SCHEMA archivo;
      CREATE TABLE archivo.pedidos (numero int PRIMARY KEY, nota text);
      INSERT INTO archivo.pedidos VALUES (1, 'viejo');
      CREATE TABLE secreto (clave text);
      GRANT SELECT ON pedidos, apuntes, grandes TO cajero;
      ANALYZE;
    )sql",
               kShop);
  }

  static std::string Uri(const std::string& user = clientes::testing::kSuperuser) {
    return SharedServer().Uri(kShop, user);
  }
  // The server's name with the password role's password in it.
  static std::string UriWithPassword(const std::string& password) {
    // The host part after the @ is empty and the socket directory goes in the query instead. The
    // password is put in as it is, so it must hold no character with a meaning in a URI.
    PrivateServer& server = SharedServer();
    return "postgresql://" + std::string(clientes::testing::kPasswordRole) + ":" + password + "@/" +
           kShop + "?host=" + server.socket_directory().string();
  }

  ScratchDir dir_;
};

TEST_F(TablaPostgres, TheListShowsEverySchemasTablesWithTheServersEstimate) {
  TmuxSession tmux(TablaWith({Uri()}, dir_.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return ListedRows(s).size() >= 9; }, &screen))
      << screen.Dump();
  // public's tables come first by name, then archivo's. Only pedidos, found in both schemas,
  // carries its schema's name. Views have no estimate, and 3000 is shortened to ~3.0K while 675 is
  // written out.
  const std::vector<std::vector<std::string>> expected = {{"apuntes", "table", "2", "~675"},
                                                          {"grandes", "view", "3", ""},
                                                          {"largo", "table", "2", "~3"},
                                                          {"lenta", "view", "2", ""},
                                                          {"public.pedidos", "table", "4", "~3.0K"},
                                                          {"secreto", "table", "1", "~0"},
                                                          {"tipos", "table", "19", "~3"},
                                                          {"vacia", "table", "2", "~0"},
                                                          {"archivo.pedidos", "table", "2", "~1"}};
  EXPECT_EQ(ListedRows(screen), expected) << screen.Dump();
  EXPECT_NE(screen.rows[0].find(Uri()), std::string::npos) << screen.Dump();
  // c counts exactly; Enter opens, and Esc comes back.
  tmux.SendKeys({"Down", "Down", "Down", "Down", "c"});
  // The size is tested first because a snapshot can catch the list half drawn, and [4][3] needs
  // five rows.
  ASSERT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) { return ListedRows(s).size() >= 5 && ListedRows(s)[4][3] == "3000"; },
      &screen))
      << screen.Dump();
  tmux.SendKeys({"Enter"});
  // The count made in the list is carried into the browse: a table opened without it shows "record
  // 1" with no total.
  ASSERT_TRUE(WaitForStatus(tmux, "record 1 of 3000", &screen)) << screen.Dump();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return ListedRows(s).size() >= 9; }, &screen))
      << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST_F(TablaPostgres, EveryShapesFirstScreenIsPsqlsFirstRowsAndCtrlEndItsCount) {
  struct Shape {
    const char* table;
    const char* order;  // psql's order of the same rows
    int records;
  };
  // Each order must give the rows as tabla reads them: by primary key where there is one, by ctid
  // for apuntes, which has none. The view grandes keeps the order in its own definition, and vacia
  // has no rows to order.
  const Shape shapes[] = {{"pedidos", "ORDER BY tienda, numero", 3000},
                          {"apuntes", "ORDER BY ctid", 675},
                          {"grandes", "", 600},
                          {"tipos", "ORDER BY n", 3},
                          {"largo", "ORDER BY id", 3},
                          {"vacia", "", 0}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.table);
    TmuxSession tmux(TablaWith({Uri(), shape.table}, dir_.path()));
    ASSERT_TRUE(tmux.Started());
    Snapshot screen;
    ASSERT_TRUE(
        tmux.WaitUntil([&](const Snapshot& s) { return ShowsTable(s, shape.table); }, &screen))
        << screen.Dump();
    // An empty table has no last record for Ctrl+End to reach, so its message and the lack of
    // cells are checked instead.
    if (shape.records == 0) {
      EXPECT_TRUE(screen.Contains("no records")) << screen.Dump();
      EXPECT_TRUE(ScreenCells(screen).empty()) << screen.Dump();
    } else {
      // This has to come before Ctrl+End, which moves the screen away from the first rows.
      ExpectFirstScreen(screen, PsqlTable(shape.table, shape.order), shape.table);
      tmux.SendKeys({"C-End"});
      const std::string last =
          "record " + std::to_string(shape.records) + " of " + std::to_string(shape.records);
      ASSERT_TRUE(WaitForStatus(tmux, last, &screen)) << screen.Dump();
    }
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

TEST_F(TablaPostgres, FindTheValueBoxAndTheFieldsTypes) {
  TmuxSession tmux(TablaWith({Uri(), "pedidos"}, dir_.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  // Bound to the first session; the sessions opened further down call WaitForStatus themselves.
  const auto status = [&](const std::string& text) { return WaitForStatus(tmux, text, &screen); };
  ASSERT_TRUE(status("record 1  ")) << screen.Dump();
  EXPECT_TRUE(status("tienda: Memo")) << screen.Dump();
  // The ordinals psql gives the records holding "99" in numero.
  std::vector<std::string> found;
  // Which town sorts first depends on the server's collation, so the record numbers are asked for
  // rather than written down. Should Álava be first, its numbers are 4, 8, 12 and so on: 992 and
  // 996 are then records 248 and 249, and 1992 is record 498.
  for (const CsvRow& row : SharedServer().Csv(
           "SELECT n FROM (SELECT row_number() OVER (ORDER BY tienda, numero) AS n, numero "
           "FROM pedidos) AS p WHERE numero::text LIKE '%99%' ORDER BY n LIMIT 3",
           kShop)) {
    found.push_back(*row[0]);
  }
  ASSERT_EQ(found.size(), 3u);
  // The search runs in the current field, so the cursor has to be on numero before the slash; the
  // prompt confirms which field was taken.
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(status("numero: Long Integer")) << screen.Dump();
  tmux.SendKeys({"/"});
  ASSERT_TRUE(status("Find in numero:")) << screen.Dump();
  tmux.SendText("99");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(status("record " + found[0] + "  ")) << screen.Dump();
  tmux.SendKeys({"n"});
  ASSERT_TRUE(status("record " + found[1] + "  ")) << screen.Dump();
  tmux.SendKeys({"n"});
  ASSERT_TRUE(status("record " + found[2] + "  ")) << screen.Dump();
  // N goes back one match, from the third to the second. The searches that follow start from
  // there.
  tmux.SendKeys({"N"});
  ASSERT_TRUE(status("record " + found[1] + "  ")) << screen.Dump();
  // A text with LIKE's wildcards is looked for as it is.
  tmux.SendKeys({"Left", "/"});
  ASSERT_TRUE(status("Find in tienda:")) << screen.Dump();
  // Read as a LIKE pattern this would match Ávila, with v, any letter, then l. Not finding it
  // shows that the percent signs and the underscore were taken literally.
  tmux.SendText("%v_l%");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(status("not found below")) << screen.Dump();
  // Without regard to case, from the record where the search began.
  const std::string avila = *SharedServer().Csv(
      "SELECT min(n) FROM (SELECT row_number() OVER (ORDER BY tienda, numero) AS n, "
      "tienda FROM pedidos) AS p WHERE n > " +
          found[1] + " AND tienda ILIKE '%ávila%'",
      kShop)[0][0];
  // The failed search left the record at found[1] and the cursor on tienda, so the match expected
  // is the first one below that record.
  tmux.SendKeys({"/"});
  tmux.SendText("ÁVILA");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(status("record " + avila + "  ")) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);

  // The value box: a text of a megabyte, read as far as the box shows it; bytea in hex.
  TmuxSession large(TablaWith({Uri(), "largo"}, dir_.path()));
  ASSERT_TRUE(large.Started());
  ASSERT_TRUE(WaitForStatus(large, "record 1  ", &screen)) << screen.Dump();
  large.SendKeys({"Right", "Enter"});
  ASSERT_TRUE(large.WaitForText("texto (Memo)", &screen)) << screen.Dump();
  EXPECT_TRUE(screen.Contains("║ inicio 1 ")) << screen.Dump();
  // A line of the box that begins with whole letters shows that wrapping does not split ñ, which
  // is two bytes in UTF-8.
  EXPECT_TRUE(screen.Contains("║ ñññññññ")) << screen.Dump();
  large.SendKeys({"End"});
  // "inicio 1 " is 9 characters, the repeated letter 1000000 and " fin" 4, which makes 1000013.
  // Both numbers count characters; in bytes the text is nearly twice as long.
  ASSERT_TRUE(large.WaitForText("(the first 65536 of 1000013 characters)", &screen))
      << screen.Dump();
  large.SendKeys({"Escape"});
  // The box has to be gone before q is sent, so that the key reaches the table and not the box.
  ASSERT_TRUE(
      large.WaitUntil([](const Snapshot& s) { return !s.Contains("texto (Memo)"); }, &screen));
  large.SendKeys({"q"});
  EXPECT_EQ(large.WaitForExit(), 0);

  TmuxSession types(TablaWith({Uri(), "tipos"}, dir_.path()));
  ASSERT_TRUE(types.Started());
  ASSERT_TRUE(WaitForStatus(types, "record 1  ", &screen)) << screen.Dump();
  types.SendKeys({"End"});
  ASSERT_TRUE(WaitForStatus(types, "nombre: Text (12)", &screen)) << screen.Dump();
  // bytes is the 13th field: from the last one, six to the left.
  types.SendKeys({"Left", "Left", "Left", "Left", "Left", "Left"});
  ASSERT_TRUE(WaitForStatus(types, "bytes: Long Binary", &screen)) << screen.Dump();
  types.SendKeys({"Enter"});
  // The value starts with a zero byte, so a reader that took it for a C string would show nothing
  // of it.
  ASSERT_TRUE(types.WaitForText("3 bytes:", &screen)) << screen.Dump();
  EXPECT_TRUE(screen.Contains("00 FF 7A")) << screen.Dump();
  types.SendKeys({"Escape"});
  ASSERT_TRUE(types.WaitUntil([](const Snapshot& s) { return !s.Contains("3 bytes:"); }, &screen));
  types.SendKeys({"Home", "Right", "Right", "Right", "Enter"});
  ASSERT_TRUE(types.WaitForText("largo (Big Integer)", &screen)) << screen.Dump();
  // The largest bigint, 2^63 - 1. Passing through a double would round it to ...808, so the last
  // digit shows that it was kept as an integer.
  EXPECT_TRUE(screen.Contains("║ 9223372036854775807 ")) << screen.Dump();
  types.SendKeys({"Escape"});
  ASSERT_TRUE(
      types.WaitUntil([](const Snapshot& s) { return !s.Contains("(Big Integer)"); }, &screen));
  types.SendKeys({"q"});
  EXPECT_EQ(types.WaitForExit(), 0);
}

TEST_F(TablaPostgres, EscStopsALongSearchOrCountAndTheBrowseGoesOn) {
  TmuxSession tmux(TablaWith({Uri(), "lenta"}, dir_.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForStatus(tmux, "record 1  ", &screen)) << screen.Dump();
  tmux.SendKeys({"Right", "/"});
  ASSERT_TRUE(WaitForStatus(tmux, "Find in texto:", &screen)) << screen.Dump();
  // Each text in lenta is "fila" and a number, so nothing matches and the search would run through
  // the whole slow view if it were not stopped.
  tmux.SendText("no está");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForStatus(tmux, "Esc stops", &screen)) << screen.Dump();
  // Gives the statement time to be running on the server, so that Esc has to interrupt work in
  // progress.
  std::this_thread::sleep_for(milliseconds(300));
  // Taken before the key is sent, so the three seconds cover the key, the cancelling and the wait
  // for the message.
  const auto pressed = std::chrono::steady_clock::now();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(WaitForStatus(tmux, "the search was stopped", &screen)) << screen.Dump();
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(3));
  EXPECT_TRUE(WaitForStatus(tmux, "record 1  ", &screen)) << screen.Dump();
  // The server holds nothing of it: no statement of tabla's runs there now.
  EXPECT_EQ(SharedServer().Csv("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                               "'tabla' AND state = 'active'")[0][0],
            "0");
  // Moving on needs the connection to be usable after the cancel, which the message by itself does
  // not prove.
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(WaitForStatus(tmux, "record 2  ", &screen)) << screen.Dump();
  // So is the count Ctrl+End makes first: the record stays where it was.
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(WaitForStatus(tmux, "Counting the records of lenta...  Esc stops", &screen))
      << screen.Dump();
  std::this_thread::sleep_for(milliseconds(300));
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(WaitForStatus(tmux, "the count was stopped", &screen)) << screen.Dump();
  EXPECT_TRUE(WaitForStatus(tmux, "record 2  ", &screen)) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Exit code 2 is for faults met before the screen is up; the tests below that fail while browsing
// expect 1.
TEST_F(TablaPostgres, EachFaultBeforeTheScreenIsOneLineAndExitCodeTwo) {
  const std::string password = "clave-MUY-secreta";
  struct Case {
    std::vector<std::string> arguments;
    const char* line_part;
  };
  const std::string socket = SharedServer().socket_directory().string();
  // In order: no server at the socket directory, a wrong password as a URI and again as keywords,
  // a database that does not exist, a table that does not exist, and a table the role has no right
  // to read. The last one logs in with the right password, so the loop looks for both passwords in
  // every message.
  const Case cases[] = {
      {{"postgresql:///tienda?host=/tmp/no-server-here"}, "Cannot connect to the database"},
      {{UriWithPassword(password)}, "password authentication failed for user \"cajero\""},
      {{"host=" + socket + " dbname=tienda user=cajero password=" + password},
       "password authentication failed"},
      {{SharedServer().Uri("no_hay", "postgres")}, "database \"no_hay\" does not exist"},
      {{Uri(), "no_hay"}, "The table or view \"no_hay\" is not found"},
      {{UriWithPassword(clientes::testing::kPassword), "secreto"},
       "permission denied for the user \"cajero\""},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunTabla(c.arguments);
    EXPECT_EQ(outcome.exit_code, 2) << c.line_part << ": " << outcome.err;
    EXPECT_EQ(outcome.err.rfind("tabla: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.line_part), std::string::npos) << outcome.err;
    // Exactly one line break, so a server's message of several lines must have been brought down
    // to one.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(outcome.err.find(password), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find(clientes::testing::kPassword), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(TablaPostgres, ThePasswordIsNeverShownLoggedOrSeenInTheArguments) {
  const fs::path log = dir_ / "informe.txt";
  const fs::path errors = dir_ / "errores.txt";
  TmuxOptions options = TablaWith({UriWithPassword(clientes::testing::kPassword)}, dir_.path());
  options.environment.push_back({"TABLA_LOG", log.string()});
  // Kept in a file so that the error output can be searched apart from what the terminal shows.
  options.stderr_file = errors;
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  // cajero may read pedidos, apuntes and grandes, hence at least three rows. Waiting for them also
  // means that tabla has connected before its arguments are looked at.
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return ListedRows(s).size() >= 3; }, &screen))
      << screen.Dump();
  const std::optional<int> pid = tmux.ProgramPid();
  ASSERT_TRUE(pid);
  const std::string arguments = CommandLineOf(*pid);
  EXPECT_EQ(arguments.find(clientes::testing::kPassword), std::string::npos) << arguments;
  // The password must be gone but the rest of the name still there. This also proves that the
  // command line was really read, since an empty text would pass the check before it.
  EXPECT_NE(arguments.find("postgresql://cajero@/tienda?host="), std::string::npos) << arguments;
  const clientes::testing::Captured ps =
      clientes::testing::RunCommand({"ps", "-o", "args=", "-p", std::to_string(*pid)});
  EXPECT_EQ(ps.out.find(clientes::testing::kPassword), std::string::npos) << ps.out;
  EXPECT_FALSE(screen.Contains(clientes::testing::kPassword)) << screen.Dump();
  // The user may read pedidos; a failure while browsing is the alert, with no password in
  // it, on the screen, in the report or on the error output.
  tmux.SendKeys({"Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(WaitForStatus(tmux, "record 1  ", &screen)) << screen.Dump();
  // With the whole server down a new connection fails too, so the loss cannot be mended quietly as
  // it is when one connection is dropped.
  SharedServer().StopImmediately();
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(tmux.WaitForText("Quit", &screen)) << screen.Dump();
  // The server is shared with the other tests, so it is started again before the checks below, and
  // whether that worked is tested at the very end.
  const bool restarted = (SharedServer().Start(), SharedServer().running());
  EXPECT_TRUE(screen.Contains("was lost")) << screen.Dump();
  EXPECT_FALSE(screen.Contains(clientes::testing::kPassword)) << screen.Dump();
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), 1);
  const Snapshot after = tmux.Capture();
  EXPECT_FALSE(after.Contains(clientes::testing::kPassword)) << after.Dump();
  const std::string report = ReadFile(log);
  // Finding the failure in the report shows that it was written, which gives the search for the
  // password something to look through.
  EXPECT_NE(report.find("was lost"), std::string::npos) << report;
  EXPECT_EQ(report.find(clientes::testing::kPassword), std::string::npos) << report;
  const std::string written = ReadFile(errors);
  EXPECT_EQ(written.find(clientes::testing::kPassword), std::string::npos) << written;
  EXPECT_TRUE(restarted);
}

TEST_F(TablaPostgres, ADroppedConnectionIsMadeAgainQuietlyAndALockIsWaitedForOnlySoLong) {
  TmuxSession tmux(TablaWith({Uri(), "pedidos"}, dir_.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForStatus(tmux, "record 1  ", &screen)) << screen.Dump();
  // Ends tabla's connections but leaves the server up, so the read that Ctrl+End needs can succeed
  // on a new one, with no alert.
  SharedServer().Sql(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'tabla'");
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(WaitForStatus(tmux, "record 3000 of 3000", &screen)) << screen.Dump();
  EXPECT_FALSE(screen.Contains("Quit")) << screen.Dump();
  // Another session takes the table; the next read waits for it only as long as a lock may be
  // waited for, then tells.
  SharedServer().StartBackground(
      "BEGIN; LOCK TABLE pedidos IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(60)", kShop);
  // The background session takes a moment to get there, so its lock is looked for up to 100 times,
  // 50 ms apart, about five seconds in all. It is asked in the shop's database, where the name
  // pedidos resolves.
  for (int i = 0; i < 100; ++i) {
    if (SharedServer().Csv("SELECT count(*) FROM pg_locks WHERE mode = 'AccessExclusiveLock' "
                           "AND relation = 'pedidos'::regclass",
                           kShop)[0][0] == "1") {
      break;
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  tmux.SendKeys({"C-Home"});
  // Longer than the default wait, because the alert comes only after the time allowed for the lock
  // has run out.
  ASSERT_TRUE(tmux.WaitForText("Quit", &screen, milliseconds(20'000))) << screen.Dump();
  EXPECT_TRUE(screen.Contains("holds a lock on it")) << screen.Dump();
  // Ends the session that holds the lock, so that pedidos can be read again by whatever runs next.
  SharedServer().StopBackground();
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), 1);
}

}  // namespace
}  // namespace clientes::tabla::e2e
