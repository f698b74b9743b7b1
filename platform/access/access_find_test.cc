// The catalogue of tables of real Access files, and searching one for a field that shows a
// text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/access/access_engine.h"
#include "platform/data/record_window.h"
#include "testing/files/files_for_test.h"

namespace clientes::testing {
namespace {

// The names mdb-tables lists, in its order.
std::vector<std::string> MdbTables(const std::filesystem::path& file) {
  // A failed popen gives an empty list, so the comparison below fails for a file whose tables were
  // read instead of passing unnoticed.
  std::vector<std::string> names;
  // The option -1 prints one name a line, which the loop relies on; the quotes keep a path with
  // spaces one argument.
  FILE* pipe = popen(("mdb-tables -1 '" + file.string() + "'").c_str(), "r");
  if (pipe == nullptr) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    // fgets keeps the line end, so it is cut off together with trailing spaces; a line left empty
    // is no name.
    std::string name = line;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    if (!name.empty()) names.push_back(name);
  }
  pclose(pipe);
  return names;
}

TEST(TableList, AnAccessFileListsWhatMdbTablesListsWithFieldsAndStatedRows) {
  const std::filesystem::path folder = AccessFixtures();
  for (const char* name : {"jet3-test.mdb", "jet4-test.mdb", "ace2010-test.accdb",
                           "jet4-deleted-column.mdb", "ace2010-emoticons.accdb"}) {
    const std::vector<TableEntry> tables = OpenAccessDatabase(folder / name)->Tables();
    std::vector<std::string> names;
    for (const TableEntry& table : tables) names.push_back(table.name);
    // The lists are compared whole, so a table missing, added or out of order fails.
    EXPECT_EQ(names, MdbTables(folder / name)) << name;
    for (const TableEntry& table : tables) {
      EXPECT_GT(table.field_count, 0u) << name << " " << table.name;
      EXPECT_TRUE(table.stated_rows) << name << " " << table.name;
    }
  }
  const std::vector<TableEntry> jet4 = OpenAccessDatabase(folder / "jet4-test.mdb")->Tables();
  EXPECT_EQ(jet4[0].field_count, 9u);
  EXPECT_EQ(jet4[0].stated_rows, 2);
}

TEST(AccessFind, TheReaderFindsARecordByAnyCharacterAndCountsTheSteps) {
  const std::filesystem::path folder = AccessFixtures();
  RecordWindow window(
      OpenAccessDatabase(folder / "jet4-unicode-compressed.mdb")->Query("SELECT * FROM [Table]"),
      0);
  // Each search goes on from where the one before it stopped, so the order of these calls matters.
  ASSERT_TRUE(window.Find(1, "\xD0\x9C\xD0\xB8", Direction::kForward, true));  // "Ми"
  EXPECT_EQ(window.Ordinal(), 3);
  EXPECT_EQ(std::get<int32_t>(window.Value(0, 0)), 3);
  ASSERT_TRUE(window.Find(1, "ML", Direction::kForward, false));  // "ümlaut", any case
  EXPECT_EQ(window.Ordinal(), 7);
  // The column holds numbers, yet the search is on their text: going back from record 7, the first
  // that shows a 2 is record 2.
  ASSERT_TRUE(window.Find(0, "2", Direction::kBackward, false));
  EXPECT_EQ(window.Ordinal(), 2);
  // A search that finds nothing leaves the window past the last record, the place the backward
  // searches below begin from.
  EXPECT_FALSE(window.Find(1, "nowhere", Direction::kForward, false));
  EXPECT_TRUE(window.Eof());
  // From the end: letters beyond A to Z without regard to case as well: "Мир", "ääkkösiä".
  ASSERT_TRUE(window.Find(1, "\xD0\x9C\xD0\x98\xD0\xA0", Direction::kBackward, false));  // "МИР"
  EXPECT_EQ(window.Ordinal(), 3);
  ASSERT_TRUE(window.Find(1, "ÄÄKKÖSIÄ", Direction::kBackward, false));
  EXPECT_EQ(window.Ordinal(), 2);
}

}  // namespace
}  // namespace clientes::testing
