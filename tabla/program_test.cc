// The whole of tabla on a headless console, driven by scripted keys: the list of tables, a
// table's browse, its keys, the search, the value box and the ways out.
#include "tabla/program.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/process_state.h"
#include "core/program_arguments.h"
#include "core/program_text.h"
#include "report/switches.h"
#include "tabla/file_check.h"
#include "testing/files/files_for_test.h"

namespace clientes::tabla {
namespace {

// A headless console that keeps the screen as it was each time a key was read.
class RecordingConsole final : public HeadlessBackend {
 public:
  explicit RecordingConsole(std::vector<std::vector<std::string>>* screens) : screens_(screens) {}
  std::optional<InputEvent> ReadEvent(int timeout_ms, bool want_mouse) override {
    std::vector<std::string> rows;
    for (int r = 0; r < Rows(); ++r) rows.push_back(RowUtf8(r));
    screens_->push_back(std::move(rows));
    return HeadlessBackend::ReadEvent(timeout_ms, want_mouse);
  }

 private:
  std::vector<std::vector<std::string>>* screens_;
};

class TablaProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "datos.db").string();
    testing::RunSql(path_,
                    "CREATE TABLE gente (id INTEGER PRIMARY KEY, nombre TEXT(12), alta DATE, "
                    "saldo REAL, nota TEXT);"
                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 100)"
                    " INSERT INTO gente SELECT i, 'Peña ' || i, '2024-01-' || printf('%02d', "
                    "1 + i % 28), i * 1.5, CASE WHEN i = 3 THEN printf('%.200c', 'z') END FROM c;"
                    "CREATE VIEW caros AS SELECT nombre, saldo FROM gente WHERE saldo > 100;");
  }
  void TearDown() override { ResetProcessState(); }

  // Runs tabla on the file with `keys`; the screens as each key was read.
  std::vector<std::vector<std::string>> Run(const std::vector<int>& keys,
                                            const std::optional<std::string>& table = std::nullopt,
                                            int* exit_code = nullptr) {
    std::vector<std::vector<std::string>> screens;
    auto console = std::make_unique<RecordingConsole>(&screens);
    for (int key : keys) console->PushKey(key);
    const char* argv[] = {"tabla", "//NOALERT"};
    SetProgramArguments(2, argv);
    const CheckedFile checked = CheckFile(path_, table);
    EXPECT_EQ(checked.refusal, "");
    const int code = RunTablaOn(std::move(console), checked.source, checked.table);
    if (exit_code) *exit_code = code;
    return screens;
  }

  static bool Holds(const std::vector<std::string>& screen, const std::string& text) {
    for (const std::string& row : screen) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  testing::ScratchDir dir_;
  std::string path_;
};

TEST_F(TablaProgram, TheListShowsTheTablesAndViewsAndCountsOnAKey) {
  int code = -1;
  const auto screens = Run({keys::kDown, 'c', 'q'}, std::nullopt, &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(screens.size(), 3u);
  const std::vector<std::string>& first = screens[0];
  EXPECT_NE(first[0].find("datos.db"), std::string::npos) << first[0];
  EXPECT_NE(first[1].find("Table"), std::string::npos);
  EXPECT_NE(first[1].find("Fields"), std::string::npos);
  EXPECT_NE(first[3].find("gente"), std::string::npos) << first[3];
  EXPECT_NE(first[3].find("     5"), std::string::npos) << first[3];
  EXPECT_NE(first[4].find("caros"), std::string::npos) << first[4];
  EXPECT_NE(first[4].find("view"), std::string::npos) << first[4];
  EXPECT_EQ(first[4].find("34"), std::string::npos) << "counted before it was asked";
  EXPECT_NE(screens[2][4].find("34"), std::string::npos) << screens[2][4];
}

TEST_F(TablaProgram, TheTableGivenOpensAtOnce) {
  int code = -1;
  const auto screens = Run({keys::kRight, keys::kRight, keys::kRight, '/', '5', '0', keys::kEnter,
                            'n', keys::kCtrlEnd, keys::kCtrlHome, keys::kRight, keys::kDown,
                            keys::kDown, keys::kEnter, keys::kEsc, keys::kEsc},
                           "GENTE", &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(screens.size(), 16u);
  const std::vector<std::string>& first = screens[0];
  // Headings, the heading separator, the first record; the status line.
  EXPECT_NE(first[0].find("id"), std::string::npos) << first[0];
  EXPECT_NE(first[0].find("nombre"), std::string::npos) << first[0];
  EXPECT_NE(first[1].find("\xE2\x94\xBC"), std::string::npos) << first[1];
  EXPECT_NE(first[2].find("Peña 1"), std::string::npos) << first[2];
  EXPECT_NE(first[2].find("2024-01-02"), std::string::npos) << first[2];
  EXPECT_NE(first[2].find("1.5"), std::string::npos) << first[2];
  EXPECT_NE(first[24].find("gente"), std::string::npos) << first[24];
  EXPECT_NE(first[24].find("record 1"), std::string::npos) << first[24];
  EXPECT_EQ(first[24].find(" of "), std::string::npos) << "the count is not known yet";
  EXPECT_NE(first[24].find("id: Long Integer"), std::string::npos) << first[24];
  // On saldo, "/50" finds the first record whose saldo holds 50 (saldo 150 is record 100).
  EXPECT_NE(screens[3][24].find("saldo: Double"), std::string::npos) << screens[3][24];
  EXPECT_NE(screens[7][24].find("record 100"), std::string::npos) << screens[7][24];
  // n: none after it.
  EXPECT_NE(screens[8][24].find("not found"), std::string::npos) << screens[8][24];
  EXPECT_NE(screens[8][24].find("record 100"), std::string::npos) << screens[8][24];
  // Ctrl+End: the last record, and now its number is known.
  EXPECT_NE(screens[9][24].find("record 100 of 100"), std::string::npos) << screens[9][24];
  EXPECT_NE(screens[10][24].find("record 1 of 100"), std::string::npos) << screens[10][24];
  // Enter on the nota of record 3: the value box shows all 200 characters; Esc closes it.
  EXPECT_TRUE(Holds(screens[14], "nota (Memo)"));
  EXPECT_TRUE(Holds(screens[14], std::string(74, 'z')));
  EXPECT_TRUE(Holds(screens[14], "║ " + std::string(52, 'z') + " "));
  EXPECT_TRUE(Holds(screens[13], "record 3 of 100"));
  EXPECT_FALSE(Holds(screens[15], "Esc close"));
}

}  // namespace
}  // namespace clientes::tabla
