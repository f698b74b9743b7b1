// The demo database as make-demo makes it: the same file for the same row count, its
// arguments checked, and its Access form read back by mdbtools and by the data-access objects
// with the values of its SQLite form.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "testing/access/access_round_trip_for_test.h"
#include "testing/demo/make_demo_for_test.h"
#include "testing/files/files_for_test.h"

namespace clientes {
namespace {

namespace fs = std::filesystem;
using testing::MakeDemo;

TEST(MakeDemo, IsDeterministicAndChecksItsArguments) {
  testing::ScratchDir dir;
  for (const std::string kind : {"", "--access"}) {
    const auto make = [&](const std::string& rows, const std::string& name) {
      std::vector<std::string> arguments = {rows, (dir / name).string()};
      if (!kind.empty()) arguments.insert(arguments.begin(), kind);
      return MakeDemo(arguments);
    };
    ASSERT_EQ(make("250", "a.mdb"), 0) << kind;
    ASSERT_EQ(make("250", "b.mdb"), 0) << kind;
    EXPECT_EQ(testing::ReadFileBytes(dir / "a.mdb"), testing::ReadFileBytes(dir / "b.mdb")) << kind;
    for (const char* rows : {"0", "-5", "mil", "1e6"}) {
      EXPECT_EQ(make(rows, "c.mdb"), 2) << kind << rows;
    }
    EXPECT_FALSE(fs::exists(dir / "c.mdb"));
  }
  // Nothing is left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// What may stand at make-demo's path: after the run it is still what it was. A device or a
// FIFO gets the whole file as it stands; anything else is refused with one line, nothing
// written.
class DemoToAName : public testing::StandingNameTest {};

TEST_P(DemoToAName, MakeDemoLeavesItAsItWas) {
  ASSERT_EQ(MakeDemo({"20", (dir_ / "reference.db").string()}), 0);
  const e2e::ProgramRun run = testing::RunMakeDemo({"20", path_.string()});
  if (GetParam().written_in_place) {
    EXPECT_EQ(run.exit_code, 0) << run.err;
  } else {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "make-demo: not writing " + path_.string() + ": " + GetParam().refusal +
                           ", and only a regular file is ever replaced\n");
  }
  ExpectStillWhatItWas(testing::ReadFileBytes(dir_ / "reference.db"), {"reference.db"});
}

INSTANTIATE_TEST_SUITE_P(DemoFiles, DemoToAName, ::testing::ValuesIn(testing::kStandingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The Access demo holds the SQLite demo's records: 1,000 with an inline usage map, and
// 20,000 (about 700 data pages) with a reference map. mdb-tables, mdb-count and mdb-export
// read them all; the data-access objects, which read an Access table whole within 2 seconds,
// give the same values as from the SQLite demo.
TEST(MakeDemo, AccessDemoHoldsTheSqliteDemosRecords) {
  testing::ScratchDir dir;
  for (int rows : {1000, 20000}) {
    SCOPED_TRACE(std::to_string(rows) + " records");
    const fs::path sqlite = dir / "demo.sqlite", access = dir / "demo.mdb";
    ASSERT_EQ(MakeDemo({std::to_string(rows), sqlite.string()}), 0);
    ASSERT_EQ(MakeDemo({"--access", std::to_string(rows), access.string()}), 0);
    testing::ExpectMdbtoolsGiveBack(sqlite, access);
    if (rows == 1000) testing::ExpectSameThroughTheRecordset(sqlite, access);
  }
}

}  // namespace
}  // namespace clientes
