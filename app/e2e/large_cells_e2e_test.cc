// The real clientes in tmux on a table whose fields hold a megabyte each: the browse shows
// the start of each field, moves and ends as on any table.
#include <gtest/gtest.h>

#include <string>

#include "app/e2e/e2e_for_test.h"

namespace clientes::e2e {
namespace {

TEST(ClientesLargeCells, FieldsOfAMegabyteShowTheirStart) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  FixtureTable table{"Numero INTEGER, Nota TEXT, Texto TEXT, Ciudad TEXT, Alta TEXT, Saldo TEXT",
                     {}};
  const std::string megabyte(1'000'000, 'x');
  for (int64_t k = 1; k <= 30; ++k) {
    const std::string n = std::to_string(k);
    table.rows.push_back({k, "Nota " + n + " " + megabyte, "Texto " + n + " " + megabyte,
                          "Ciudad " + n, "Alta " + n, "Saldo " + n});
  }
  WriteTaller(dir.path(), table);
  TmuxSession tmux(ClientesIn(dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitForText("Columna 1", &screen)) << screen.Dump();
  // The second column is as wide as the window, so it shows alone once the cursor is in it.
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(tmux.WaitForText("Nota 24 xxxxxxxxxx", &screen)) << screen.Dump();
  EXPECT_TRUE(screen.Contains("Nota 1 " + std::string(80 - 7, 'x'))) << screen.Dump();
  tmux.SendKeys({"NPage"});
  ASSERT_TRUE(tmux.WaitForText("Nota 30 xxxxxxxxxx", &screen)) << screen.Dump();
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace clientes::e2e
