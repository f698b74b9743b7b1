// clientes-query on a PostgreSQL server of the tests' own: every type, read against what
// psql --csv reads of the same rows, and the password kept out of what others can see.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/code_page_850.h"
#include "testing/postgres/private_server.h"

namespace clientes {
namespace {

using testing::Captured;
using testing::CsvRow;
using ::testing::HasSubstr;
using testing::RunCommand;
using testing::SharedServer;

::testing::Environment* const kServer =
    ::testing::AddGlobalTestEnvironment(new testing::ServerEnvironment);

// Database holding the test data; the connection strings built here name it as Initial Catalog,
// and the psql reads run in it too.
constexpr char kShop[] = "consultas";

// Builds a connection string from its parts, by default for the superuser without a password. An
// empty password leaves the Password key out altogether. Values are joined unquoted, so a user or
// password must not contain a semicolon.
std::string ConnectionString(const std::string& user = testing::kSuperuser,
                             const std::string& password = "") {
  std::string text =
      "Provider=PostgreSQL;Data Source=" + SharedServer().socket_directory().string() +
      ";Initial Catalog=" + kShop + ";User ID=" + user;
  if (!password.empty()) text += ";Password=" + password;
  return text;
}

// clientes-query's escapes of what the terminal would take for controls.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Without the cast, a signed char would make the bytes of UTF-8 letters such as ñ negative,
    // hence below 0x20, and they would be escaped as controls.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    } else {
      out += c;
    }
  }
  return out;
}

// "yyyy-mm-dd" as the program's date format shows it, "mm/dd/yy".
std::string ShownDate(const std::string& iso) {
  // "2024-02-29 13:45:10" gives "02/29/24": the century and whatever follows the day are dropped.
  // The text must have at least the ten characters of a date.
  return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(2, 2);
}

// Whether clientes-query's field `shown` ("kind:text") is psql's `text` of a field of `type`.
bool SameField(const std::string& shown, const std::optional<std::string>& text,
               const std::string& type, std::string* why) {
  // Fills *why and returns false, so a check can end in "|| differ(...)" and the message is built
  // just when the comparison has failed.
  const auto differ = [&](const std::string& expected) {
    *why = type + ": shown \"" + shown + "\", expected " + expected;
    return false;
  };
  // An absent value is SQL NULL and has to be settled before text is dereferenced below. An empty
  // string is a value and goes on to the comparisons.
  if (!text) return shown == "U:NIL" || differ("U:NIL");
  const std::string& psql = *text;
  if (type == "boolean") return shown == (psql == "t" ? "L:T" : "L:F") || differ(psql);
  if (type == "smallint" || type == "integer" || type == "bigint") {
    // Numbers come padded on the left with blanks, so "N:         7" is compared from its first
    // nonblank, a minus sign included. The npos test precedes substr, which would throw on a field
    // of blanks alone.
    const size_t digits = shown.find_first_not_of(' ', 2);
    return (shown.starts_with("N:") && digits != std::string::npos &&
            shown.substr(digits) == psql) ||
           differ("N:" + psql);
  }
  if (type == "real" || type == "double precision") {
    // Stars have to be accepted before strtod, which would read them as 0 and fail a value such as
    // 1e300.
    if (shown.starts_with("N:") && shown.find_first_not_of('*', 2) == std::string::npos) {
      return true;  // too wide to show
    }
    const double value = std::strtod(shown.c_str() + 2, nullptr);
    // Rounding to two decimals moves a value by at most 0.005. The stored -0.125 lies exactly that
    // far from both -0.12 and -0.13, so 1e-9 leaves room for binary rounding in the subtraction.
    return (shown.starts_with("N:") &&
            std::fabs(value - std::strtod(psql.c_str(), nullptr)) <= 0.005 + 1e-9) ||
           differ("N:" + psql + " to two decimals");
  }
  if (type == "date" || type == "timestamp without time zone" ||
      type == "timestamp with time zone") {
    // A date of the automation date's range to the second comes as a date; any other as
    // the server's text.
    const bool whole = psql.find('.') == std::string::npos && psql.size() >= 10 && psql[4] == '-' &&
                       psql.find("BC") == std::string::npos;
    // "2024-02-29 13:45:10" is expected as "D:02/29/24", while "1999-12-31 23:59:59.5",
    // "0044-03-15 BC" and "infinity" (shorter than ten characters) keep psql's text after "C:".
    const std::string expected = whole ? "D:" + ShownDate(psql) : "C:" + psql;
    return shown == expected || differ(expected);
  }
  if (type == "bytea") {
    std::string bytes;
    // psql writes bytea as \x and two hex digits per byte, so reading starts at 2: "\x00ff41"
    // gives the bytes 00, ff and 41, and a bare "\x" gives none.
    for (size_t at = 2; at + 1 < psql.size(); at += 2) {
      bytes += static_cast<char>(std::stoi(psql.substr(at, 2), nullptr, 16));
    }
    // Escaping comes before the conversion, as in the program: controls become ASCII escapes, and
    // bytes from 0x80 up are then read as code page 850.
    const std::string expected = "C:" + CodePage850ToUtf8(Escaped(bytes));
    return shown == expected || differ(expected);
  }
  // Numeric lands here as well: it is expected as text with all its digits, so
  // 12345678901234567890.125 must match exactly.
  const std::string expected = "C:" + Escaped(psql);
  return shown == expected || differ(expected);
}

// Gives one part more than there are separators, empty ones included: "a\n" yields "a" and "", and
// an empty line yields a single empty part.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t next; (next = line.find(separator, at)) != std::string::npos; at = next + 1) {
    parts.push_back(line.substr(at, next - at));
  }
  parts.push_back(line.substr(at));
  return parts;
}

// The database is built once for the suite and shared by its tests, which leave the rows of tipos
// unchanged.
class QueryOnAServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::PrivateServer& server = SharedServer();
    // Dropping first lets the suite run again on the same server, and also clears the sequence a
    // test creates. PostgreSQL runs neither DROP DATABASE nor CREATE DATABASE inside a transaction
    // block, so each has its own call.
    server.Sql(std::string("DROP DATABASE IF EXISTS ") + kShop);
    server.Sql(std::string("CREATE DATABASE ") + kShop);
    // Row 2 is NULL except for its key; the others mix plain values with limits, such as
    // -9007199254740993, which a double cannot hold exactly, and text with control bytes. The raw
    // string leaves backslashes for PostgreSQL to interpret. The final GRANT lets cajero read the
    // table in the password test.
    server.Sql(R"sql(
      CREATE TYPE humor AS ENUM ('triste', 'contento');
      CREATE TABLE tipos (n int PRIMARY KEY, si boolean, corto smallint, largo bigint,
        real4 real, doble double precision, exacto numeric, dia date, momento timestamp,
        zona timestamptz, hora time, lapso interval, bytes bytea, id uuid, doc json,
        docb jsonb, lista text[], animo humor, nombre varchar(12), nota text, letra char(3));
      INSERT INTO tipos VALUES
        (1, true, -32768, 9223372036854775807, 1.5, 0.1, 12345678901234567890.125, '2024-02-29',
         '2024-02-29 13:45:10', '2024-06-01 12:00:00+00', '10:30:05', '1 day 02:03:04',
         '\x00ff41', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '{"a": [1, 2]}',
         '{"b": 1, "a": "x"}', '{uno,"dos tres",NULL}', 'contento', 'Peña',
         E'dos\nlíneas\ty tab', 'ab'),
        (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
         NULL, NULL, NULL, NULL, NULL, NULL),
        (3, false, 7, -9007199254740993, -2.25, 1e300, 'NaN', 'infinity', '1999-12-31 23:59:59.5',
         '2024-01-01 00:00:00+00', '00:00:00', '-3 mons', '\x', NULL, 'null', '[]', '{}',
         'triste', '', E'barra \\ y \x1b[2J', 'xyz'),
        (4, true, 0, 0, 0, -0.125, -0.000001, '0044-03-15 BC', '2000-01-01 00:00:00',
         '2024-06-01 12:00:00.75+00', '23:59:59.999', '0', '\x0a0d', NULL, '1', '2', NULL,
         NULL, 'año', '', NULL);
      GRANT SELECT ON tipos TO cajero;
    )sql",
               kShop);
  }

  static Captured Query(const std::string& connection_string, const std::string& query) {
    return RunCommand({CLIENTES_QUERY_BINARY, connection_string, query});
  }
};

TEST_F(QueryOnAServer, EveryTypeIsPrintedAsPsqlReadsIt) {
  // Type names in column order, matching SELECT *. The NULL modifier drops lengths, so varchar(12)
  // is named "character varying"; attnum > 0 leaves out system columns.
  std::vector<std::string> types;
  for (const CsvRow& column :
       SharedServer().Csv("SELECT format_type(atttypid, NULL) FROM pg_attribute WHERE attrelid = "
                          "'tipos'::regclass AND attnum > 0 ORDER BY attnum",
                          kShop)) {
    types.push_back(*column[0]);
  }
  // psql must use the same zone as the program's PGTZ, because zoned times are compared as text:
  // 12:00:00.75+00 in June reads 14:00:00.75+02 in Madrid.
  const std::vector<CsvRow> expected =
      SharedServer().Csv("SET TimeZone = 'Europe/Madrid'; SELECT * FROM tipos ORDER BY n", kShop);
  ASSERT_EQ(expected.size(), 4u);
  // By the key, and as a query of the user's in its own order; the session's time zone comes
  // from libpq's PGTZ.
  for (const char* query : {"SELECT * FROM tipos", "SELECT * FROM tipos ORDER BY n"}) {
    const Captured ran = RunCommand(
        {"/usr/bin/env", "PGTZ=Europe/Madrid", CLIENTES_QUERY_BINARY, ConnectionString(), query});
    ASSERT_EQ(ran.exit_code, 0) << ran.err;
    std::vector<std::string> lines = Split(ran.out, '\n');
    // The output ends in a newline, so Split leaves an empty last part; it is removed to make the
    // line count equal the row count.
    ASSERT_EQ(lines.back(), "");
    lines.pop_back();
    ASSERT_EQ(lines.size(), expected.size()) << ran.out;
    for (size_t r = 0; r < lines.size(); ++r) {
      const std::vector<std::string> fields = Split(lines[r], '\t');
      // Tabs inside values are printed as escapes, so real tabs separate fields only. The
      // assertion also keeps the indexing of types and expected in range.
      ASSERT_EQ(fields.size(), types.size()) << lines[r];
      for (size_t c = 0; c < fields.size(); ++c) {
        std::string why;
        EXPECT_TRUE(SameField(fields[c], expected[r][c], types[c], &why))
            << query << " row " << r + 1 << " field " << c + 1 << ": " << why;
      }
    }
  }
}

TEST_F(QueryOnAServer, APasswordWorksAndIsSeenNowhere) {
  const std::string password = testing::kPassword;
  Captured ran = Query(ConnectionString(testing::kPasswordRole, password), "SELECT n FROM tipos");
  EXPECT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(ran.out, "N:         1\nN:         2\nN:         3\nN:         4\n");
  // A wrong one is one line on the error output, without it.
  ran = Query(ConnectionString(testing::kPasswordRole, "no-es-esta"), "SELECT n FROM tipos");
  EXPECT_EQ(ran.exit_code, 1);
  EXPECT_THAT(ran.err, HasSubstr("password authentication failed for user \"cajero\""));
  EXPECT_EQ(ran.err.find("no-es-esta"), std::string::npos) << ran.err;
  EXPECT_EQ(ran.out, "");
  // While it runs, its arguments show the connection string without the password.
  const std::string connection =
      "Provider=PostgreSQL;Data Source=\"postgresql://cajero:" + password + "@/" + kShop +
      "?host=" + SharedServer().socket_directory().string() + "\"";
  // The child is started by hand because its arguments must be read while it is still running.
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(127);
    // pg_sleep(2) keeps the program alive past the parent's 700 ms wait. execl returns only on
    // failure, and _exit then ends the child without running the test process's exit handlers.
    execl(CLIENTES_QUERY_BINARY, CLIENTES_QUERY_BINARY, connection.c_str(),
          "SELECT pg_sleep(2) IS NULL", nullptr);
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // The arguments in cmdline are separated by NUL bytes, so the whole file is read into a string
  // instead of by lines. This comes before waitpid, since the entry disappears once the child is
  // reaped.
  std::ifstream in("/proc/" + std::to_string(child) + "/cmdline", std::ios::binary);
  const std::string arguments{std::istreambuf_iterator<char>(in), {}};
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Finding the rewritten string shows that the arguments were really read; an empty read would
  // satisfy the password check below by itself.
  EXPECT_THAT(arguments, HasSubstr("Data Source=postgresql://cajero@/consultas"));
  EXPECT_EQ(arguments.find(password), std::string::npos) << arguments;
}

TEST_F(QueryOnAServer, AQueryThatWouldWriteIsRefused) {
  const Captured ran = Query(ConnectionString(), "SELECT nextval('no_such_sequence'::regclass)");
  EXPECT_EQ(ran.exit_code, 1);
  EXPECT_THAT(ran.err, HasSubstr("does not exist"));
  SharedServer().Sql("CREATE SEQUENCE turno", kShop);
  // This runs as the superuser, so the refusal comes from the read-only transaction and not from a
  // missing privilege.
  const Captured write = Query(ConnectionString(), "SELECT nextval('turno')");
  EXPECT_EQ(write.exit_code, 1);
  EXPECT_THAT(write.err, HasSubstr("cannot execute nextval() in a read-only transaction"));
  EXPECT_EQ(SharedServer().Csv("SELECT last_value FROM turno", kShop)[0][0], "1");
}

}  // namespace
}  // namespace clientes
