// The real tabla in a real terminal (tmux): the widths of its columns and the keys that
// change them, the terminal's size, signals and mouse, the help and the find prompt, on an
// SQLite table with gaps in its keys, one WITHOUT ROWID, a view that sorts and an Access
// copy of the first, each screen read against SQLite itself or mdb-export.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tabla/e2e/tabla_e2e_for_test.h"
#include "testing/demo/make_demo_for_test.h"
#include "testing/files/files_for_test.h"
#include "testing/terminal/skip_without_tmux.h"
#include "unicode/screen_clusters.h"

namespace clientes::tabla::e2e {
namespace {

namespace fs = std::filesystem;
using clientes::e2e::Span;
using clientes::testing::RunSql;
using clientes::testing::ScratchDir;

constexpr int kRecords = 200;
constexpr int kCutText = 40;  // the widest a column is without asking
constexpr char kWideColumns[] =
    "nombre TEXT(30), nota TEXT, importe REAL, c1 TEXT(12), c2 TEXT(12), c3 TEXT(12), "
    "c4 TEXT(12), c5 TEXT(12), c6 TEXT(12)";
constexpr char kWideValues[] =
    "'Nombre ' || i, printf('%.*c', 44 + i % 9, 'n') || '-' || i, i * 1.25, 'uno-' || i, "
    "'dos-' || i, 'tres-' || i, 'cuatro-' || i, 'cinco-' || i, 'seis-' || i";

// One shape of table: where it is and what another reader gives of it, in its order.
struct Shape {
  std::string name;
  fs::path file;
  std::string table;
  Table expected;
};

// The shapes, made once for all the tests: a table wider than the screen whose keys have
// gaps, the same WITHOUT ROWID under a key of two fields, a view that sorts it, and an
// Access copy of the first; each with a text longer than a column shows without asking.
class Shapes : public ::testing::Environment {
 public:
  void SetUp() override {
    const fs::path sqlite = dir_ / "formas.db";
    RunSql(sqlite, std::string("CREATE TABLE huecos (id INTEGER PRIMARY KEY, ") + kWideColumns +
                       ");"
                       "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
                       std::to_string(kRecords) + ") INSERT INTO huecos SELECT i * 7, " +
                       kWideValues +
                       " FROM c;"
                       "CREATE TABLE claves (a TEXT, b INTEGER, " +
                       kWideColumns +
                       ", PRIMARY KEY (a, b)) WITHOUT ROWID;"
                       "INSERT INTO claves SELECT 'k' || (id % 3), id, nombre, nota, importe, "
                       "c1, c2, c3, c4, c5, c6 FROM huecos;"
                       "CREATE VIEW ordenada AS SELECT * FROM huecos ORDER BY importe DESC;");
    for (const char* table : {"huecos", "claves", "ordenada"}) {
      shapes_.push_back({table, sqlite, table,
                         SqliteRows(sqlite, std::string("SELECT * FROM ") + table, kRecords)});
    }
    const fs::path access = dir_ / "huecos.mdb";
    const Outcome copied = clientes::e2e::RunProgram(
        {CLIENTES_SQLITE_TO_ACCESS, sqlite.string(), "huecos", access.string()});
    ASSERT_EQ(copied.exit_code, 0) << copied.err;
    shapes_.push_back({"access", access, "huecos", MdbExport(access, "huecos")});
  }
  void TearDown() override { shapes_.clear(); }

  static const std::vector<Shape>& All() { return shapes_; }

 private:
  ScratchDir dir_;
  static std::vector<Shape> shapes_;
};
std::vector<Shape> Shapes::shapes_;

const ::testing::Environment* const kShapes = ::testing::AddGlobalTestEnvironment(new Shapes);

// A session of tabla on one shape, with the readings the tests make of its screen.
class TablaOn : public ::testing::TestWithParam<size_t> {
 protected:
  const Shape& shape() const { return Shapes::All().at(GetParam()); }
  const Table& expected() const { return shape().expected; }

  // Starts tabla on the shape's table in a terminal of `columns` by `rows`.
  void Start(int columns = 80, int rows = 25) {
    TmuxOptions options = TablaWith({shape().file.string(), shape().table}, scratch_.path());
    options.columns = columns;
    options.rows = rows;
    tmux_ = std::make_unique<TmuxSession>(options);
    ASSERT_TRUE(tmux_->Started());
    ASSERT_TRUE(Status("record 1 ")) << screen_.Dump();
  }

  // Waits until the status line holds `text`.
  bool Status(const std::string& text) {
    return tmux_->WaitUntil(
        [&](const Snapshot& s) { return StatusLine(s).find(text) != std::string::npos; }, &screen_);
  }
  bool Holds(const std::function<bool(const Snapshot&)>& ready) {
    return tmux_->WaitUntil(ready, &screen_);
  }

  // The current field becomes field `k` of the table (Home, then Right k times).
  void GoToField(size_t k) {
    tmux_->SendKeys({"Home"});
    for (size_t i = 0; i < k; ++i) tmux_->SendKeys({"l"});
    ASSERT_TRUE(Status("\xE2\x94\x82 " + expected().names[k] + ": ")) << screen_.Dump();
  }

  size_t FieldIndex(const std::string& name) const {
    const auto at = std::find(expected().names.begin(), expected().names.end(), name);
    return static_cast<size_t>(at - expected().names.begin());
  }

  // The index of the heading `name` on the screen, or -1.
  int HeadingAt(const Snapshot& s, const std::string& name) const {
    const std::vector<std::string> headings = ScreenHeadings(s);
    const auto at = std::find(headings.begin(), headings.end(), name);
    return at == headings.end() ? -1 : static_cast<int>(at - headings.begin());
  }

  // The record (from 0) a data row of the screen shows: the one whose every cell it shows.
  int RecordOnRow(const std::vector<std::string>& cells, const std::vector<std::string>& headings,
                  const std::vector<int>& widths) const {
    for (size_t r = 0; r < expected().rows.size(); ++r) {
      bool all = true;
      for (size_t c = 0; c + 1 < cells.size() && all; ++c) {
        const size_t field = FieldIndex(headings[c]);
        std::string why;
        all = field < expected().names.size() &&
              ShowsField(cells[c], expected().rows[r][field], widths[c], &why);
      }
      if (all) return static_cast<int>(r);
    }
    return -1;
  }

  // The record on the current cell's row and the heading of its column.
  std::pair<int, std::string> Current(const Snapshot& s) const {
    const Span cell = CurrentCell(s);
    if (cell.row < 2) return {-1, ""};
    const std::vector<std::vector<std::string>> rows = ScreenCells(s);
    const size_t data_row = static_cast<size_t>(cell.row - 2);
    if (data_row >= rows.size()) return {-1, ""};
    const std::vector<std::string> headings = ScreenHeadings(s);
    const int column = ColumnAt(s, cell.first);
    return {
        RecordOnRow(rows[data_row], headings, ScreenWidths(s)),
        column < static_cast<int>(headings.size()) ? headings[static_cast<size_t>(column)] : ""};
  }

  ScratchDir scratch_;
  std::unique_ptr<TmuxSession> tmux_;
  Snapshot screen_;
};

std::string ShapeName(const ::testing::TestParamInfo<size_t>& info) {
  return Shapes::All().empty() ? std::to_string(info.param) : Shapes::All()[info.param].name;
}

// Every column as wide as its heading and the widest of its values on the first screen,
// never wider than 40 there, so each value up to 40 characters shows whole.
TEST_P(TablaOn, ColumnsAreAsWideAsTheirValuesAndUnderscoreWidensOneToItsWholeValues) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  Start();
  const std::vector<std::string> headings = ScreenHeadings(screen_);
  const std::vector<int> widths = ScreenWidths(screen_);
  const std::vector<std::vector<std::string>> cells = ScreenCells(screen_);
  ASSERT_EQ(cells.size(), 22u) << screen_.Dump();
  ASSERT_GE(headings.size(), 6u) << screen_.Dump();
  for (size_t c = 0; c + 1 < headings.size(); ++c) {
    ASSERT_EQ(headings[c], expected().names[c]) << screen_.Dump();
    size_t widest = Utf8Cells(headings[c]);
    for (size_t r = 0; r < cells.size(); ++r) {
      std::string why;
      EXPECT_TRUE(ShowsField(cells[r][c], expected().rows[r][c], kCutText, &why))
          << headings[c] << " row " << r << ": " << why << "\n"
          << screen_.Dump();
      widest = std::max(widest, Utf8Cells(cells[r][c]));
    }
    EXPECT_EQ(widths[c], static_cast<int>(widest)) << headings[c] << "\n" << screen_.Dump();
  }
  // _ on the long text: as wide as its longest value on screen, every value whole; again:
  // back to 40.
  const size_t nota = FieldIndex("nota");
  GoToField(nota);
  size_t longest = 0;
  for (size_t r = 0; r < 22; ++r) longest = std::max(longest, expected().rows[r][nota]->size());
  ASSERT_GT(longest, static_cast<size_t>(kCutText));
  tmux_->SendKeys({"_"});
  ASSERT_TRUE(Holds([&](const Snapshot& s) {
    const int at = HeadingAt(s, "nota");
    return at >= 0 && at + 1 < static_cast<int>(ScreenWidths(s).size()) &&
           ScreenWidths(s)[static_cast<size_t>(at)] == static_cast<int>(longest);
  })) << screen_.Dump();
  const int at = HeadingAt(screen_, "nota");
  const std::vector<std::vector<std::string>> wide = ScreenCells(screen_);
  for (size_t r = 0; r < 22; ++r) {
    EXPECT_EQ(wide[r][static_cast<size_t>(at)], *expected().rows[r][nota]) << screen_.Dump();
  }
  EXPECT_EQ(Current(screen_), std::make_pair(0, std::string("nota"))) << screen_.Dump();
  tmux_->SendKeys({"_"});
  ASSERT_TRUE(Holds([&](const Snapshot& s) {
    const int k = HeadingAt(s, "nota");
    return k >= 0 && ScreenWidths(s)[static_cast<size_t>(k)] == kCutText;
  })) << screen_.Dump();
  tmux_->SendKeys({"q"});
  EXPECT_EQ(tmux_->WaitForExit(), 0);
}

TEST_P(TablaOn, MinusHidesAColumnGvShowsThemAllAndBangFreezesOrUnfreezes) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  Start();
  const std::vector<std::string>& names = expected().names;
  // -: nombre and importe leave the screen, the next field becoming current each time.
  GoToField(FieldIndex("nombre"));
  tmux_->SendKeys({"-"});
  ASSERT_TRUE(Status("\xE2\x94\x82 nota: ")) << screen_.Dump();
  tmux_->SendKeys({"l"});
  ASSERT_TRUE(Status("\xE2\x94\x82 importe: ")) << screen_.Dump();
  tmux_->SendKeys({"-"});
  ASSERT_TRUE(Status("\xE2\x94\x82 c1: ")) << screen_.Dump();
  std::vector<std::string> without = names;
  std::erase(without, "nombre");
  std::erase(without, "importe");
  std::vector<std::string> headings = ScreenHeadings(screen_);
  headings.pop_back();  // cut at the edge
  EXPECT_TRUE(std::equal(headings.begin(), headings.end(), without.begin())) << screen_.Dump();
  // gv: every field back in its place, the current one still current.
  tmux_->SendKeys({"g", "v"});
  const int nombre = static_cast<int>(FieldIndex("nombre"));
  ASSERT_TRUE(Holds([&](const Snapshot& s) { return HeadingAt(s, "nombre") == nombre; }))
      << screen_.Dump();
  headings = ScreenHeadings(screen_);
  headings.pop_back();
  EXPECT_TRUE(std::equal(headings.begin(), headings.end(), names.begin())) << screen_.Dump();
  EXPECT_TRUE(Status("\xE2\x94\x82 c1: ")) << screen_.Dump();
  // !: importe joins the first field at the left and stays there when the fields scroll.
  GoToField(FieldIndex("importe"));
  tmux_->SendKeys({"!"});
  ASSERT_TRUE(Holds([&](const Snapshot& s) { return HeadingAt(s, "importe") == 1; }))
      << screen_.Dump();
  EXPECT_EQ(Current(screen_).second, "importe") << screen_.Dump();
  tmux_->SendKeys({"End"});
  ASSERT_TRUE(Status("\xE2\x94\x82 c6: ")) << screen_.Dump();
  EXPECT_EQ(HeadingAt(screen_, names[0]), 0) << screen_.Dump();
  EXPECT_EQ(HeadingAt(screen_, "importe"), 1) << screen_.Dump();
  EXPECT_EQ(HeadingAt(screen_, "nombre"), -1) << "scrolled away\n" << screen_.Dump();
  // ! on the first field: it is frozen no more, and scrolls away with the others.
  tmux_->SendKeys({"Home"});
  ASSERT_TRUE(Status("\xE2\x94\x82 " + names[0] + ": ")) << screen_.Dump();
  tmux_->SendKeys({"!"});
  ASSERT_TRUE(Holds([&](const Snapshot& s) { return HeadingAt(s, "importe") == 0; }))
      << screen_.Dump();
  EXPECT_EQ(Current(screen_).second, names[0]) << screen_.Dump();
  tmux_->SendKeys({"End"});
  ASSERT_TRUE(Status("\xE2\x94\x82 c6: ")) << screen_.Dump();
  EXPECT_EQ(HeadingAt(screen_, "importe"), 0) << screen_.Dump();
  EXPECT_EQ(HeadingAt(screen_, names[0]), -1) << screen_.Dump();
  tmux_->SendKeys({"q"});
  EXPECT_EQ(tmux_->WaitForExit(), 0);
}

// hjkl, gg and G move as VisiData's do; the wheel moves three records; a click makes a cell
// current and a double click opens its value.
TEST_P(TablaOn, VisiDataKeysTheWheelAndClicksMove) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  Start();
  const std::string count = std::to_string(expected().rows.size());
  tmux_->SendKeys({"j", "j", "j", "l", "l"});
  ASSERT_TRUE(Status("record 4 ")) << screen_.Dump();
  ASSERT_TRUE(Status(expected().names[2] + ": ")) << screen_.Dump();
  tmux_->SendKeys({"k", "h"});
  ASSERT_TRUE(Status("record 3 ")) << screen_.Dump();
  ASSERT_TRUE(Status(expected().names[1] + ": ")) << screen_.Dump();
  EXPECT_EQ(Current(screen_), std::make_pair(2, expected().names[1])) << screen_.Dump();
  tmux_->SendKeys({"G"});
  ASSERT_TRUE(Status("record " + count + " of " + count)) << screen_.Dump();
  EXPECT_EQ(Current(screen_).first, kRecords - 1) << screen_.Dump();
  tmux_->SendKeys({"g", "g"});
  ASSERT_TRUE(Status("record 1 of " + count)) << screen_.Dump();
  // The wheel: three records a turn, down and up.
  tmux_->SendBytes("\x1b[<65;10;10M\x1b[<65;10;10M");
  ASSERT_TRUE(Status("record 7 of")) << screen_.Dump();
  tmux_->SendBytes("\x1b[<64;10;10M");
  ASSERT_TRUE(Status("record 4 of")) << screen_.Dump();
  // A click on the fifth data row (screen row 6, reported from 1) in the first column.
  tmux_->SendBytes("\x1b[<0;2;7M\x1b[<0;2;7m");
  ASSERT_TRUE(Status("record 5 of")) << screen_.Dump();
  ASSERT_TRUE(Status(expected().names[0] + ": ")) << screen_.Dump();
  // A double click on nombre of the eighth record: its value in the box.
  const int column = HeadingAt(screen_, "nombre");
  ASSERT_GT(column, 0);
  int start = 0;  // the first screen column of nombre's column
  while (start < screen_.width && ColumnAt(screen_, start) < column) ++start;
  // Reported from 1: its second cell, on screen row 9 (the eighth data row).
  const std::string at = std::to_string(start + 2) + ";10";
  const std::string click = "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
  tmux_->SendBytes(click + click);
  ASSERT_TRUE(tmux_->WaitForText("nombre (Text (30))", &screen_)) << screen_.Dump();
  EXPECT_TRUE(screen_.Contains(*expected().rows[7][FieldIndex("nombre")])) << screen_.Dump();
  tmux_->SendKeys({"Escape"});
  ASSERT_TRUE(Holds([](const Snapshot& s) { return !s.Contains("nombre (Text"); }))
      << screen_.Dump();
  EXPECT_TRUE(Status("record 8 of")) << screen_.Dump();
  tmux_->SendKeys({"q"});
  EXPECT_EQ(tmux_->WaitForExit(), 0);
}

// A resize is used at once: the layout takes the new size, the current record and field
// stay current and on screen. Ctrl+L draws the screen again; Ctrl+C does nothing.
TEST_P(TablaOn, AResizedTerminalIsUsedAtOnceCtrlLRedrawsAndCtrlCDoesNothing) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  Start();
  const size_t importe = FieldIndex("importe");
  for (int i = 0; i < 14; ++i) tmux_->SendKeys({"j"});
  GoToField(importe);
  ASSERT_TRUE(Status("record 15 ")) << screen_.Dump();
  ASSERT_EQ(Current(screen_), std::make_pair(14, std::string("importe"))) << screen_.Dump();
  struct Size {
    int columns, rows;
  };
  for (const Size size : {Size{120, 40}, Size{50, 12}, Size{80, 25}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    tmux_->Resize(size.columns, size.rows);
    ASSERT_TRUE(Holds([&](const Snapshot& s) {
      return s.width == size.columns && s.height == size.rows &&
             StatusLine(s).find("record 15 ") != std::string::npos &&
             Current(s) == std::make_pair(14, std::string("importe"));
    })) << screen_.Dump();
    // The window fills the new size: as many data rows as it has.
    const size_t data_rows = static_cast<size_t>(size.rows - 3);
    EXPECT_EQ(ScreenCells(screen_).size(), std::min<size_t>(data_rows, expected().rows.size()))
        << screen_.Dump();
  }
  // What another program wrote over the screen goes at Ctrl+L.
  const Snapshot before = tmux_->Capture();
  const std::optional<std::string> tty = tmux_->PaneTty();
  ASSERT_TRUE(tty);
  {
    std::ofstream junk(*tty);
    junk << "\x1b[5;5HJUNK written over the screen";
  }
  ASSERT_TRUE(tmux_->WaitForText("JUNK written", &screen_));
  tmux_->SendKeys({"C-l"});
  ASSERT_TRUE(Holds([&](const Snapshot& s) { return s.rows == before.rows; })) << screen_.Dump();
  // Ctrl+C: nothing moves (clientes pages down with it).
  tmux_->SendKeys({"C-c"});
  EXPECT_TRUE(tmux_->HoldsStill(before, std::chrono::milliseconds(600))) << tmux_->Capture().Dump();
  tmux_->SendKeys({"q"});
  EXPECT_EQ(tmux_->WaitForExit(), 0);
}

// Ctrl+Z under a shell with job control: the terminal goes back to the shell, which reports
// the job stopped; fg brings tabla back on the same record, drawn whole.
TEST_P(TablaOn, CtrlZSuspendsUnderAJobControlShellAndFgResumes) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TmuxOptions options;
  options.program = "/bin/bash";
  options.arguments = {"--norc", "--noprofile", "-i"};
  options.directory = scratch_.path();
  options.environment = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"PS1", "shell$ "}};
  tmux_ = std::make_unique<TmuxSession>(options);
  ASSERT_TRUE(tmux_->Started());
  ASSERT_TRUE(tmux_->WaitForText("shell$", &screen_)) << screen_.Dump();
  std::string command = TABLA_BINARY;
  for (const std::string& argument : {shape().file.string(), shape().table}) {
    command += " '" + argument + "'";
  }
  tmux_->SendText(command);
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(Status("record 1 ")) << screen_.Dump();
  tmux_->SendKeys({"j", "j"});
  ASSERT_TRUE(Status("record 3 ")) << screen_.Dump();
  tmux_->SendKeys({"C-z"});
  ASSERT_TRUE(tmux_->WaitForText("Stopped", &screen_)) << screen_.Dump();
  const std::optional<int> shell = tmux_->ProgramPid();
  ASSERT_TRUE(shell);
  const std::optional<int> tabla = clientes::e2e::ChildOf(*shell);
  ASSERT_TRUE(tabla);
  EXPECT_EQ(clientes::e2e::ProcessState(*tabla), 'T');
  // The shell reads its own line meanwhile.
  tmux_->SendText("echo the shell answers");
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(Holds([](const Snapshot& s) {
    return std::any_of(s.rows.begin(), s.rows.end(), [](const std::string& row) {
      return row.rfind("the shell answers", 0) == 0;
    });
  })) << screen_.Dump();
  tmux_->SendText("fg");
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(Holds([](const Snapshot& s) {
    return StatusLine(s).find("record 3 ") != std::string::npos && !s.Contains("Stopped") &&
           !s.Contains("shell answers");
  })) << screen_.Dump();
  tmux_->SendKeys({"j"});
  ASSERT_TRUE(Status("record 4 ")) << screen_.Dump();
  tmux_->SendKeys({"q"});
  tmux_->SendText("echo ended $?");
  tmux_->SendKeys({"Enter"});
  EXPECT_TRUE(tmux_->WaitForText("ended 0", &screen_)) << screen_.Dump();
}

// ? and F1 show every key of the screen, Esc goes back; the find prompt edits its line and
// brings back the searches made before.
TEST_P(TablaOn, HelpShowsTheKeysAndTheFindPromptEditsALineWithItsHistory) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  Start();
  const Snapshot table = screen_;
  for (const char* key : {"?", "F1"}) {
    tmux_->SendKeys({key});
    ASSERT_TRUE(tmux_->WaitForText("Keys of a table", &screen_)) << screen_.Dump();
    for (const char* line : {"Ctrl+Home, gg", "Left, h", "Home, End"}) {
      EXPECT_TRUE(screen_.Contains(line)) << line << "\n" << screen_.Dump();
    }
    // It scrolls where it does not fit: three lines a turn of the wheel, to its last lines
    // with End.
    tmux_->SendBytes("\x1b[<65;10;10M");
    EXPECT_TRUE(tmux_->WaitForText(" lines 4-22 of ", &screen_)) << screen_.Dump();
    tmux_->SendKeys({"End"});
    for (const char* line : {"gv", "hide the field's column", "Ctrl+Z", "Esc "}) {
      EXPECT_TRUE(tmux_->WaitForText(line, &screen_)) << line << "\n" << screen_.Dump();
    }
    tmux_->SendKeys({"Escape"});
    ASSERT_TRUE(Holds([&](const Snapshot& s) { return s.rows == table.rows; })) << screen_.Dump();
  }

  GoToField(FieldIndex("nombre"));
  const std::string prompt = " Find in nombre: ";
  const auto prompt_shows = [&](const std::string& text, int cursor) {
    return Holds([&](const Snapshot& s) {
      return StatusLine(s) == prompt + text && s.cursor_row == s.height - 1 &&
             s.cursor_col == static_cast<int>(Utf8Cells(prompt)) + cursor;
    });
  };
  // The record a search from the current one finds: the next whose name holds the text.
  const size_t field = FieldIndex("nombre");
  const auto found = [&](size_t from, const std::string& text) {
    for (size_t r = from + 1; r < expected().rows.size(); ++r) {
      if (expected().rows[r][field]->find(text) != std::string::npos) {
        return "record " + std::to_string(r + 1) + " ";
      }
    }
    return std::string("not found");
  };
  tmux_->SendKeys({"/"});
  tmux_->SendText("mbre 5");
  ASSERT_TRUE(prompt_shows("mbre 5", 6)) << screen_.Dump();
  tmux_->SendKeys({"Home"});
  tmux_->SendText("o");
  ASSERT_TRUE(prompt_shows("ombre 5", 1)) << screen_.Dump();
  tmux_->SendKeys({"End", "BSpace"});
  tmux_->SendText("17");
  ASSERT_TRUE(prompt_shows("ombre 17", 8)) << screen_.Dump();
  tmux_->SendKeys({"Left", "Left", "DC"});
  ASSERT_TRUE(prompt_shows("ombre 7", 6)) << screen_.Dump();
  tmux_->SendKeys({"Right", "Right", "Left"});
  ASSERT_TRUE(prompt_shows("ombre 7", 6)) << screen_.Dump();
  tmux_->SendKeys({"Enter"});
  const std::string first = found(0, "ombre 7");
  ASSERT_TRUE(Status(first)) << screen_.Dump();
  // A second search; then Up and Down go through both, and back to the line typed.
  tmux_->SendKeys({"/"});
  tmux_->SendText("ombre 9");
  tmux_->SendKeys({"Enter"});
  const std::string second = found(std::stoul(first.substr(7)) - 1, "ombre 9");
  ASSERT_TRUE(Status(second)) << screen_.Dump();
  tmux_->SendKeys({"/"});
  tmux_->SendText("x");
  tmux_->SendKeys({"Up"});
  ASSERT_TRUE(prompt_shows("ombre 9", 7)) << screen_.Dump();
  tmux_->SendKeys({"Up"});
  ASSERT_TRUE(prompt_shows("ombre 7", 7)) << screen_.Dump();
  tmux_->SendKeys({"Up"});
  ASSERT_TRUE(prompt_shows("ombre 7", 7)) << screen_.Dump();
  tmux_->SendKeys({"Down"});
  ASSERT_TRUE(prompt_shows("ombre 9", 7)) << screen_.Dump();
  tmux_->SendKeys({"Down"});
  ASSERT_TRUE(prompt_shows("x", 1)) << screen_.Dump();
  tmux_->SendKeys({"Escape"});
  ASSERT_TRUE(Status(second)) << screen_.Dump();
  tmux_->SendKeys({"q"});
  EXPECT_EQ(tmux_->WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TablaOn, ::testing::Range<size_t>(0, 4), ShapeName);

// The demo table (made by make-demo, as SQLite and as Access) shows at least six of its
// eleven fields whole at 80 columns, every value in them whole.
TEST(TablaDemo, SixFieldsOfTheDemoTableShowAt80Columns) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path sqlite = dir / "taller.db", access = dir / "taller.mdb";
  ASSERT_EQ(clientes::testing::MakeDemo({"1000", sqlite.string()}), 0);
  ASSERT_EQ(clientes::testing::MakeDemo({"--access", "1000", access.string()}), 0);
  for (const auto& [file, expected] :
       {std::pair{sqlite, SqliteRows(sqlite, "SELECT * FROM Clientes", 22)},
        std::pair{access, MdbExport(access, "Clientes")}}) {
    SCOPED_TRACE(file.filename().string());
    TmuxSession tmux(TablaWith({file.string(), "Clientes"}, dir.path()));
    ASSERT_TRUE(tmux.Started());
    Snapshot screen;
    ASSERT_TRUE(tmux.WaitUntil(
        [](const Snapshot& s) { return StatusLine(s).find("record 1 ") != std::string::npos; },
        &screen))
        << screen.Dump();
    std::vector<std::string> headings = ScreenHeadings(screen);
    headings.pop_back();  // the last may be cut at the edge
    ASSERT_GE(headings.size(), 6u) << screen.Dump();
    const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
    ASSERT_EQ(cells.size(), 22u) << screen.Dump();
    for (size_t c = 0; c < headings.size(); ++c) {
      EXPECT_EQ(headings[c], expected.names[c]) << screen.Dump();
      for (size_t r = 0; r < cells.size(); ++r) {
        std::string why;
        EXPECT_TRUE(ShowsField(cells[r][c], expected.rows[r][c], kCutText, &why))
            << expected.names[c] << " row " << r << ": " << why << "\n"
            << screen.Dump();
      }
    }
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

// tabla takes any terminal of 40 by 10, refuses a smaller one with one line, and keeps its
// 40 by 10 layout in a terminal made smaller than that.
TEST(TablaTerminal, ATerminalOf40By10IsEnoughAndASmallerOneIsRefused) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ASSERT_FALSE(Shapes::All().empty());
  const Shape& huecos = Shapes::All().front();
  ScratchDir dir;
  {
    TmuxOptions options = TablaWith({huecos.file.string()}, dir.path());
    options.columns = 40;
    options.rows = 10;
    TmuxSession tmux(options);
    ASSERT_TRUE(tmux.Started());
    Snapshot screen;
    ASSERT_TRUE(tmux.WaitForText("huecos", &screen)) << screen.Dump();
    EXPECT_EQ(screen.rows[0].rfind(" tabla  ", 0), 0u) << screen.Dump();
    EXPECT_NE(StatusLine(screen).find("Enter open"), std::string::npos) << screen.Dump();
    tmux.SendKeys({"?"});
    ASSERT_TRUE(tmux.WaitForText("Keys of the list of tables", &screen)) << screen.Dump();
    EXPECT_TRUE(screen.Contains("the table above")) << screen.Dump();
    tmux.SendKeys({"End"});
    ASSERT_TRUE(tmux.WaitForText("Esc, q", &screen)) << screen.Dump();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return !s.Contains("Keys of"); }, &screen));
    tmux.SendKeys({"Enter"});
    const auto status = [&](const std::string& text) {
      return tmux.WaitUntil(
          [&](const Snapshot& s) { return StatusLine(s).find(text) != std::string::npos; },
          &screen);
    };
    ASSERT_TRUE(status(" huecos  ")) << screen.Dump();
    EXPECT_EQ(ScreenCells(screen).size(), 7u) << screen.Dump();
    // PgDn: the next screen of seven records, on the same row.
    tmux.SendKeys({"PageDown", "j"});
    ASSERT_TRUE(status("record 9 ")) << screen.Dump();
    EXPECT_EQ(CurrentCell(screen).row, 3) << screen.Dump();
    // Smaller than 40 by 10 the layout stays that of 40 by 10, and the keys work on.
    tmux.Resize(30, 8);
    ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return s.width == 30; }, &screen));
    tmux.SendKeys({"k"});
    tmux.Resize(40, 10);
    ASSERT_TRUE(status("record 8 ")) << screen.Dump();
    EXPECT_EQ(ScreenCells(screen).size(), 7u) << screen.Dump();
    EXPECT_EQ(CurrentCell(screen).row, 2) << screen.Dump();
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
  struct Size {
    int columns, rows;
  };
  for (const Size size : {Size{39, 10}, Size{40, 9}}) {
    TmuxOptions options = TablaWith({huecos.file.string(), "huecos"}, dir.path());
    options.columns = size.columns;
    options.rows = size.rows;
    options.stderr_file = dir / "refusal.txt";
    TmuxSession tmux(options);
    ASSERT_TRUE(tmux.Started());
    EXPECT_EQ(tmux.WaitForExit(), 1);
    EXPECT_EQ(clientes::testing::ReadFileBytes(dir / "refusal.txt"),
              "tabla: the terminal has " + std::to_string(size.columns) + " columns and " +
                  std::to_string(size.rows) + " rows; 40 by 10 is needed\n");
  }
}

}  // namespace
}  // namespace clientes::tabla::e2e
