/*
 * Covers the parsing of connection strings and the helpers that read their values, then the
 * recognition of queries that ask for a whole table. Where a test walks a table of cases it uses
 * EXPECT macros and streams the input text, so one failing case names itself and the rest still
 * run. No database file is opened: the paths and queries are only text.
 */
#include "platform/data/connection_string.h"

#include <gtest/gtest.h>

#include "platform/data/data_error.h"
#include "platform/data/query_text.h"

namespace clientes {
namespace {

TEST(ConnectionString, ReadsTheApplicationsString) {
  const ConnectionString parsed = ConnectionString::Parse(
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\taller.mdb;Mode=ReadWrite|Share Deny "
      "None;Persist Security Info=False");
  EXPECT_EQ(parsed.Get("provider"), "Microsoft.Jet.OLEDB.4.0");
  EXPECT_EQ(parsed.Get("DATA SOURCE"), ".\\taller.mdb");
  // Blanks are ignored around the key asked for too, not just around keys in the text.
  EXPECT_EQ(parsed.Get(" Mode "), "ReadWrite|Share Deny None");
  EXPECT_EQ(parsed.Get("Persist Security Info"), "False");
  EXPECT_EQ(parsed.Get("User ID"), std::nullopt);
  // The words' numbers are joined bit by bit: 3 for ReadWrite and 16 for Share Deny None, 19 in
  // all.
  EXPECT_EQ(ParseConnectMode(*parsed.Get("Mode")), 3 | 16);
}

TEST(ConnectionString, QuotesBlanksAndRepeats) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
  };
  // "A=x=y;;" shows that only the first "=" splits a pair and that empty pairs are passed over.
  // "A=" expects an empty value, which is not the same as an absent key.
  const Case cases[] = {
      {"Data Source=\"a;b.mdb\";Provider=x", "data source", "a;b.mdb"},
      {"Data Source='it''s.mdb'", "data source", "it's.mdb"},
      {"  Data Source  =  spaced name.mdb  ;", "data source", "spaced name.mdb"},
      {"Data Source=first;data source=second", "data source", "second"},
      {"A=x=y;;", "a", "x=y"},
      {"A=", "a", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionString::Parse(c.text).Get(c.key), c.value) << c.text;
  }
}

TEST(ConnectionString, RefusesMalformedText) {
  // The last text fails because something other than a blank follows the closing quote.
  for (const char* text : {"Provider", "Data Source=\"open", "A='x' y"}) {
    EXPECT_THROW(ConnectionString::Parse(text), DataError) << text;
  }
  EXPECT_THROW(ParseConnectMode("ReadWrite|Share Nothing"), DataError);
}

TEST(ConnectionString, KnowsItsProviders) {
  EXPECT_TRUE(IsKnownProvider("microsoft.jet.oledb.4.0"));
  EXPECT_TRUE(IsKnownProvider(" Microsoft.ACE.OLEDB.12.0"));
  EXPECT_FALSE(IsKnownProvider("SQLOLEDB"));
  EXPECT_FALSE(IsKnownProvider("MSDASQL"));
}

TEST(ConnectionString, ResolvesDataSourceFromTheCurrentDirectory) {
  const std::filesystem::path here = std::filesystem::current_path();
  // Paths compare by their elements, so "." and ".." must already be folded away for these to be
  // equal.
  EXPECT_EQ(ResolveDataSource(".\\taller.mdb"), here / "taller.mdb");
  EXPECT_EQ(ResolveDataSource("datos\\..\\taller.mdb"), here / "taller.mdb");
  EXPECT_EQ(ResolveDataSource("/srv/x.mdb"), std::filesystem::path("/srv/x.mdb"));
}

TEST(QueryText, RecognisesWholeTableQueries) {
  struct Case {
    const char* query;
    std::optional<std::string> table;
  };
  // No blank is needed around "*", but one is needed between FROM and a bare name.
  const Case cases[] = {
      {"Select * from Clientes", "Clientes"},
      {"  SELECT\t*\nFROM [Mis clientes] ; ", "Mis clientes"},
      {"select*from \"a\"\"b\"", "a\"b"},
      {"SELECT * FROM `Año`", "Año"},
      {"SELECT * FROM Población", "Población"},
      {"SELECT * FROM Clientes WHERE 1", std::nullopt},
      {"SELECT Nombre FROM Clientes", std::nullopt},
      {"SELECT * FROMClientes", std::nullopt},
      {"SELECT * FROM []", std::nullopt},
      {"SELECT * FROM [open", std::nullopt},
      {"DELETE FROM Clientes", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeTableQuery(c.query), c.table) << c.query;
}

}  // namespace
}  // namespace clientes
