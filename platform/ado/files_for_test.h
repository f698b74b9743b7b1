// Test support: a scratch directory removed with everything in it when it goes, and small
// file helpers.
#ifndef CLIENTES_PLATFORM_ADO_FILES_FOR_TEST_H_
#define CLIENTES_PLATFORM_ADO_FILES_FOR_TEST_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace clientes::testing {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Runs SQL on a new or existing SQLite file; fails the test on an error.
void RunSql(const std::filesystem::path& path, const std::string& sql);

// Makes `source` a database of a Clientes table (300 records of a number and a 200-character
// text) kept in `mode` ("DELETE" or "WAL"), starts a change of it, and copies the file and
// its journal or log to `copy` (and "-journal" or "-wal" beside it) in the middle of that
// change, as a writer that crashed leaves them. Fails the test on an error.
void CopyMidTransaction(const std::filesystem::path& source, const std::string& mode,
                        const std::filesystem::path& copy);

// Damages a Jet 4 Access file as one changed bit can: the record whose bytes hold `stored`
// (its first occurrence in the file) is marked as no record in its page's table of row slots,
// while its table's definition still counts it. Fails the test when no record holds it.
void DropAccessRecordHolding(std::string& file, std::string_view stored);

// The folder of real Access files and their expected contents (testing/fixtures/access).
std::filesystem::path AccessFixtures();

}  // namespace clientes::testing

#endif  // CLIENTES_PLATFORM_ADO_FILES_FOR_TEST_H_
