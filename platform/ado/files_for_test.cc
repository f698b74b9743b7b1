/*
 * Prepares files on disk for tests, from plain bytes to databases caught in the middle of a
 * change. DropAccessRecordHolding edits bytes in memory, so its caller reads the file before it
 * and writes it back after. Failed checks are recorded as GoogleTest failures; an ASSERT leaves
 * only the helper, and the calling test runs on.
 */
#include "platform/ado/files_for_test.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace clientes::testing {

ScratchDir::ScratchDir() {
  // mkdtemp writes the final name over the X's, so it needs a buffer it may change.
  std::string pattern = (std::filesystem::temp_directory_path() / "clientes-ado-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no scratch directory";
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error_code, remove_all reports file system errors without throwing, which would end
  // the program from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A missing file and an empty one both give an empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void RunSql(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // EXPECT, not ASSERT, so that the message is freed and the database closed after an error too.
  EXPECT_EQ(code, SQLITE_OK) << (error ? error : "") << "\n" << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

void CopyMidTransaction(const std::filesystem::path& source, const std::string& mode,
                        const std::filesystem::path& copy) {
  RunSql(source, "PRAGMA journal_mode = " + mode +
                     "; CREATE TABLE Clientes (n INTEGER, s TEXT);"
                     "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300)"
                     "INSERT INTO Clientes SELECT i, printf('%0200d', i) FROM k;");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(source.c_str(), &writer), SQLITE_OK);
  // In WAL mode the deletion is committed but stays in the log, as checkpoints are off. Otherwise
  // a cache of 2 pages makes the open transaction write changed pages to the file early, with the
  // originals in the journal.
  const char* change = mode == "WAL"
                           ? "PRAGMA wal_autocheckpoint = 0; DELETE FROM Clientes WHERE n > 1;"
                           : "PRAGMA cache_size = 2; BEGIN; UPDATE Clientes SET s = 'changed';";
  ASSERT_EQ(sqlite3_exec(writer, change, nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string side = mode == "WAL" ? "-wal" : "-journal";
  // Copied while the writer is open: closing it would checkpoint or roll back and remove the side
  // file.
  std::filesystem::copy_file(source, copy);
  std::filesystem::copy_file(source.string() + side, copy.string() + side);
  sqlite3_close(writer);
}

void DropAccessRecordHolding(std::string& file, std::string_view stored) {
  constexpr size_t kPage = 4096, kSlots = 12;  // Jet 4: the row slots' count at 12
  const size_t at = file.find(stored);
  ASSERT_NE(at, std::string::npos) << "no record holds " << stored;
  // Rounds down to the start of the page: 9000 / 4096 * 4096 = 8192.
  const size_t page = at / kPage * kPage;
  const auto int16_at = [&file](size_t offset) {
    return static_cast<size_t>(static_cast<unsigned char>(file[offset]) |
                               (static_cast<unsigned char>(file[offset + 1]) << 8));
  };
  for (size_t slot = 0; slot < int16_at(page + kSlots); ++slot) {
    const size_t entry = page + kSlots + 2 + 2 * slot;
    // Records fill a page from its end, so slot offsets fall and the first one at or below the
    // text is its record. With starts 3900 and 3800, text at 3850 belongs to slot 1. The mask
    // drops the flag bits above the offset.
    if (page + (int16_at(entry) & 0x1fff) <= at) {
      // Sets a flag in the entry's high byte, outside the offset mask, so the record's place stays
      // readable.
      file[entry + 1] = static_cast<char>(file[entry + 1] | 0x40);
      return;
    }
  }
  ADD_FAILURE() << stored << " lies in no record";
}

std::filesystem::path AccessFixtures() { return CLIENTES_ACCESS_FIXTURES; }

}  // namespace clientes::testing
