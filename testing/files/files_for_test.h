// Test support: a scratch directory removed with everything in it when it goes, and small
// file helpers.
#ifndef CLIENTES_TESTING_FILES_FILES_FOR_TEST_H_
#define CLIENTES_TESTING_FILES_FILES_FOR_TEST_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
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

// What may stand under a name a program writes (a report, a database it makes): a kind of
// file made in a scratch folder, whether the program writes to it as it stands (a device, a
// FIFO, through links or not) and the end of the sentence with which it is refused.
enum class Standing {
  kCharacterDevice,  // a copy of /dev/null's node (mknod: root only)
  kLinkToCharacterDevice,
  kFifo,
  kLinkToFifo,
  kDirectory,
  kSocket,
  kBlockDevice,  // a loop device's node, never opened (mknod: root only)
  kLinkToFile,
  kDanglingLink,
  kHardLink,
};
struct StandingCase {
  Standing kind;
  const char* name;
  bool written_in_place;
  const char* refusal;  // "" for what is written in place
};
extern const StandingCase kStandingCases[10];

// Makes `kind` at `path` (what it links to beside it, as "<name>.target"). False, with *why,
// when the system refuses to make it (a device node without root).
bool MakeStanding(Standing kind, const std::filesystem::path& path, std::string* why);

// What `path` is: its kind of file, device numbers, link count, where a link points and the
// bytes of a file (of what a link points to, too). Equal before and after a run when the run
// left it as it was.
std::string Fingerprint(const std::filesystem::path& path);

// Reads a FIFO from when it is made until every writer has closed it, so that a program can
// open it for writing at once and write as much as it likes.
class FifoDrain {
 public:
  explicit FifoDrain(const std::filesystem::path& fifo);
  ~FifoDrain();
  FifoDrain(const FifoDrain&) = delete;
  FifoDrain& operator=(const FifoDrain&) = delete;
  // Everything written to it; waits (up to ten seconds) for its writers to close it.
  std::string Received();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A test of what a program does to a name of each kind (kStandingCases) that stands where it
// writes: the name, "out.db" in a scratch folder, is made before the test (the test skips
// with the reason where the system refuses) and checked after it.
class StandingNameTest : public ::testing::TestWithParam<StandingCase> {
 protected:
  void SetUp() override;
  // Fails the test unless the name is still what it was, a FIFO under it received
  // `made_whole`, and the folder holds nothing but the name, its link's target and the names
  // in `also`.
  void ExpectStillWhatItWas(const std::string& made_whole,
                            std::initializer_list<std::string_view> also);

  ScratchDir dir_;
  const std::filesystem::path path_ = dir_ / "out.db";

 private:
  std::string before_;
  std::optional<FifoDrain> fifo_;
};

// The folder of real Access files and their expected contents (testing/fixtures/access).
std::filesystem::path AccessFixtures();

}  // namespace clientes::testing

#endif  // CLIENTES_TESTING_FILES_FILES_FOR_TEST_H_
