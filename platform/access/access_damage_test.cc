// Damaged copies of the demo's Access file, a fixed seeded set of each kind of damage: every
// copy reads as exactly the records of the sound file or fails with the damaged-file error,
// never as fewer or other records. A damage that falls inside a record's bytes may change
// that record's values, which no format can tell (nor, inside the catalogue's records, the
// name of a table, which then is not found).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/access/access_reader.h"
#include "platform/data/data_error.h"
#include "testing/files/files_for_test.h"

namespace clientes {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPage = 4096;
constexpr int kDemoRows = 1000;
constexpr size_t kDamagesOfEachKind = 120;
// Jet 4 data pages: the page of their table's definition at 4, the row slots from 12.
constexpr size_t kOwnerAt = 4;
constexpr size_t kSlotCountAt = 12;
constexpr uint32_t kCatalogueDefinition = 2;

void MakeAccessDemo(int rows, const fs::path& path) {
  const std::string command = std::string("CLIENTES_SQLITE_TO_ACCESS='") +
                              CLIENTES_SQLITE_TO_ACCESS + "' " + CLIENTES_MAKE_DEMO + " --access " +
                              std::to_string(rows) + " '" + path.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

uint32_t Int32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

uint16_t Int16At(const std::string& bytes, size_t at) {
  uint16_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Where a record's bytes lie in the file.
struct Span {
  size_t start = 0;
  size_t end = 0;
  bool Meets(size_t from, size_t to) const { return from < end && start < to; }
};

// The bytes of each row of the data pages owned by the table defined on page `owner`, in
// page order (the order the table's records are read in, the file having none deleted).
std::vector<Span> RowsOwnedBy(const std::string& file, uint32_t owner) {
  std::vector<Span> rows;
  for (size_t page = 0; page + kPage <= file.size(); page += kPage) {
    if (file[page] != 1 || Int32At(file, page + kOwnerAt) != owner) continue;
    size_t end = kPage;
    for (uint32_t slot = 0; slot < Int16At(file, page + kSlotCountAt); ++slot) {
      const size_t start = Int16At(file, page + kSlotCountAt + 2 + 2 * slot) & 0x1fff;
      rows.push_back({page + start, page + end});
      end = start;
    }
  }
  return rows;
}

// One damage done to a copy: the bytes from `start` to `end` are changed.
struct Damage {
  size_t start = 0;
  size_t end = 0;
};

// The same numbers on every machine: the engine's own output, taken apart by hand.
class Seeded {
 public:
  explicit Seeded(uint32_t seed) : engine_(seed) {}
  size_t Below(size_t n) { return static_cast<size_t>(engine_() % n); }
  char Byte() { return static_cast<char>(engine_() & 0xff); }

 private:
  std::mt19937 engine_;
};

struct DamageKind {
  const char* name;
  std::function<Damage(std::string&, Seeded&)> apply;
};

Damage Overwrite(std::string& file, size_t start, size_t length,
                 const std::function<char()>& byte) {
  for (size_t i = start; i < start + length; ++i) file[i] = byte();
  return {start, start + length};
}

const DamageKind kDamageKinds[] = {
    {"1 to 16 random bytes",
     [](std::string& file, Seeded& seeded) {
       const size_t length = 1 + seeded.Below(16);
       return Overwrite(file, seeded.Below(file.size() - length), length,
                        [&seeded] { return seeded.Byte(); });
     }},
    {"a 4-byte word set to 0",
     [](std::string& file, Seeded& seeded) {
       return Overwrite(file, 4 * seeded.Below(file.size() / 4), 4, [] { return '\0'; });
     }},
    {"a 4-byte word set to all ones",
     [](std::string& file, Seeded& seeded) {
       return Overwrite(file, 4 * seeded.Below(file.size() / 4), 4, [] { return '\xff'; });
     }},
    {"a page of random bytes",
     [](std::string& file, Seeded& seeded) {
       return Overwrite(file, kPage * seeded.Below(file.size() / kPage), kPage,
                        [&seeded] { return seeded.Byte(); });
     }},
    {"a zeroed page",
     [](std::string& file, Seeded& seeded) {
       return Overwrite(file, kPage * seeded.Below(file.size() / kPage), kPage,
                        [] { return '\0'; });
     }},
};

// Every record of the table, read forward in batches as a full read does.
std::vector<ReaderRow> ReadAll(AccessReader& reader, const AccessTable& table) {
  constexpr uint32_t kBatch = 256;
  std::vector<ReaderRow> all;
  for (;;) {
    RowsRequest request{.count = kBatch};
    if (!all.empty()) request.from = all.back().position;
    std::vector<ReaderRow> rows = reader.RowsAfter(table, request);
    for (ReaderRow& row : rows) all.push_back(std::move(row));
    if (rows.size() < kBatch) return all;
  }
}

// One kind of damage, done at seeded places to copies of the demo's file; the kinds run
// side by side.
class AccessDamage : public ::testing::TestWithParam<size_t> {};

TEST_P(AccessDamage, EveryDamagedCopyReadsAsTheSoundFileOrIsTheDamagedFileError) {
  const DamageKind& kind = kDamageKinds[GetParam()];
  testing::ScratchDir dir;
  const fs::path sound_path = dir / "sound.mdb";
  MakeAccessDemo(kDemoRows, sound_path);
  const std::string sound = testing::ReadFileBytes(sound_path);
  std::vector<ReaderRow> want;
  uint32_t definition = 0;
  {
    AccessReader reader(sound_path);
    const AccessTable table = reader.Open("Clientes");
    want = ReadAll(reader, table);
    definition = Int32At(sound, want.front().position.page * kPage + kOwnerAt);
  }
  ASSERT_EQ(want.size(), static_cast<size_t>(kDemoRows));
  const std::vector<Span> records = RowsOwnedBy(sound, definition);
  const std::vector<Span> catalogue = RowsOwnedBy(sound, kCatalogueDefinition);
  ASSERT_EQ(records.size(), want.size());
  const auto meets = [](const std::vector<Span>& spans, const Damage& damage) {
    for (const Span& span : spans) {
      if (span.Meets(damage.start, damage.end)) return true;
    }
    return false;
  };

  Seeded seeded(static_cast<uint32_t>(20 + GetParam()));
  const fs::path path = dir / "damaged.mdb";
  int damaged = 0, same = 0, changed = 0;
  for (size_t n = 0; n < kDamagesOfEachKind; ++n) {
    std::string bytes = sound;
    const Damage damage = kind.apply(bytes, seeded);
    testing::WriteFileBytes(path, bytes);
    SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(damage.start) + ".." +
                 std::to_string(damage.end));
    std::vector<ReaderRow> got;
    try {
      AccessReader reader(path);
      const AccessTable table = reader.Open("Clientes");
      got = ReadAll(reader, table);
    } catch (const DataError& error) {
      const std::string message = error.what();
      const bool renamed =
          message.find("is not found") != std::string::npos && meets(catalogue, damage);
      EXPECT_TRUE(message.find("is damaged") != std::string::npos || renamed) << message;
      ++damaged;
      continue;
    }
    ASSERT_EQ(got.size(), want.size());
    bool any_changed = false;
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i].position, want[i].position) << i;
      if (got[i].values == want[i].values) continue;
      EXPECT_TRUE(records[i].Meets(damage.start, damage.end))
          << "record " << i << " changed by a damage outside its bytes";
      any_changed = true;
    }
    ++(any_changed ? changed : same);
  }
  std::printf("%s: %d damaged, %d read as the sound file, %d with a record's values changed\n",
              kind.name, damaged, same, changed);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AccessDamage, ::testing::Range<size_t>(0, std::size(kDamageKinds)));

}  // namespace
}  // namespace clientes
