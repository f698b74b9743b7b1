/*
 * Builds the files that tests hand to programs and checks what those programs left behind. Part of
 * it prepares databases in awkward states: a SQLite file caught in mid-change, an Access page with
 * one record hidden. The rest puts a device, FIFO, link, directory or socket where a program will
 * write. StandingNameTest ties that half together: SetUp makes the node, takes its Fingerprint and
 * starts a FifoDrain where a FIFO is involved, and ExpectStillWhatItWas compares the same name
 * after the run.
 */
#include "testing/files/files_for_test.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace clientes::testing {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "clientes-tmp-XXXXXX").string();
  // mkdtemp replaces the X's inside the string's own buffer, so `pattern` holds the real directory
  // name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no scratch directory";
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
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
  // EXPECT rather than ASSERT: ASSERT would return here and skip freeing the message and closing
  // the database.
  EXPECT_EQ(code, SQLITE_OK) << (error ? error : "") << "\n" << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

void CopyMidTransaction(const std::filesystem::path& source, const std::string& mode,
                        const std::filesystem::path& copy) {
  // 300 texts of 200 characters make about 60,000 bytes, far more than the two-page cache set
  // below can hold.
  RunSql(source, "PRAGMA journal_mode = " + mode +
                     "; CREATE TABLE Clientes (n INTEGER, s TEXT);"
                     "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300)"
                     "INSERT INTO Clientes SELECT i, printf('%0200d', i) FROM k;");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(source.c_str(), &writer), SQLITE_OK);
  // Each mode needs its own way to leave work in the side file. In WAL mode the DELETE commits to
  // the log, and with automatic checkpoints off it stays there: the main file still shows 300
  // records where the log leaves 1. In the rollback mode the tiny cache makes SQLite write changed
  // pages into the database before any commit, so the journal is needed to undo them.
  const char* change = mode == "WAL"
                           ? "PRAGMA wal_autocheckpoint = 0; DELETE FROM Clientes WHERE n > 1;"
                           : "PRAGMA cache_size = 2; BEGIN; UPDATE Clientes SET s = 'changed';";
  ASSERT_EQ(sqlite3_exec(writer, change, nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string side = mode == "WAL" ? "-wal" : "-journal";
  // Copy while `writer` is still open: closing it would roll back the open transaction or
  // checkpoint the log, and remove the side file.
  std::filesystem::copy_file(source, copy);
  std::filesystem::copy_file(source.string() + side, copy.string() + side);
  sqlite3_close(writer);
}

void DropAccessRecordHolding(std::string& file, std::string_view stored) {
  constexpr size_t kPage = 4096, kSlots = 12;  // Jet 4: the row slots' count at 12
  const size_t at = file.find(stored);
  ASSERT_NE(at, std::string::npos) << "no record holds " << stored;
  // Rounds down to the page's start: a match at 10000 lies in page 2, which begins at 8192.
  const size_t page = at / kPage * kPage;
  // Reads a little-endian 16-bit number; the unsigned casts stop bytes from 0x80 up from being
  // sign-extended.
  const auto int16_at = [&file](size_t offset) {
    return static_cast<size_t>(static_cast<unsigned char>(file[offset]) |
                               (static_cast<unsigned char>(file[offset + 1]) << 8));
  };
  for (size_t slot = 0; slot < int16_at(page + kSlots); ++slot) {
    const size_t entry = page + kSlots + 2 + 2 * slot;
    // The low 13 bits of an entry are the row's offset in its page. Rows fill a page from its end
    // downwards, so the first slot that starts at or before the match holds it: with rows at 3900,
    // 3700 and 3500, a match at 3750 belongs to the second.
    if (page + (int16_at(entry) & 0x1fff) <= at) {
      // Sets bit 0x4000 of the entry through its high byte, leaving the offset intact: 0x0E74
      // becomes 0x4E74.
      file[entry + 1] = static_cast<char>(file[entry + 1] | 0x40);
      return;
    }
  }
  ADD_FAILURE() << stored << " lies in no record";
}

const StandingCase kStandingCases[10] = {
    {Standing::kCharacterDevice, "CharacterDevice", true, ""},
    {Standing::kLinkToCharacterDevice, "LinkToCharacterDevice", true, ""},
    {Standing::kFifo, "Fifo", true, ""},
    {Standing::kLinkToFifo, "LinkToFifo", true, ""},
    {Standing::kDirectory, "Directory", false, "it is a directory"},
    {Standing::kSocket, "Socket", false, "it is a socket"},
    {Standing::kBlockDevice, "BlockDevice", false, "it is a block device"},
    {Standing::kLinkToFile, "LinkToFile", false, "it is a symbolic link to a file"},
    {Standing::kDanglingLink, "DanglingLink", false, "it is a symbolic link that leads nowhere"},
    {Standing::kHardLink, "HardLink", false, "it is a file with other hard links"},
};

namespace {

// /dev/null's numbers; a loop device's.
constexpr unsigned kNullMajor = 1, kNullMinor = 3, kLoopMajor = 7, kLoopMinor = 0;

bool MakeNode(const std::filesystem::path& path, mode_t type, unsigned major, unsigned minor,
              std::string* why) {
  if (mknod(path.c_str(), type | 0666, makedev(major, minor)) == 0) return true;
  *why = std::string("mknod ") + path.string() + ": " + std::strerror(errno);
  return false;
}

}  // namespace

// For the links, the target is made first under its own name, so a test can tell a changed target
// from a replaced link. The std::filesystem calls used here throw on failure instead of returning
// false.
bool MakeStanding(Standing kind, const std::filesystem::path& path, std::string* why) {
  namespace fs = std::filesystem;
  const fs::path target = path.string() + ".target";
  switch (kind) {
    case Standing::kCharacterDevice:
      return MakeNode(path, S_IFCHR, kNullMajor, kNullMinor, why);
    case Standing::kLinkToCharacterDevice:
      if (!MakeNode(target, S_IFCHR, kNullMajor, kNullMinor, why)) return false;
      fs::create_symlink(target, path);
      return true;
    case Standing::kFifo:
      return mkfifo(path.c_str(), 0666) == 0;
    case Standing::kLinkToFifo:
      if (mkfifo(target.c_str(), 0666) != 0) return false;
      fs::create_symlink(target, path);
      return true;
    case Standing::kDirectory:
      return fs::create_directory(path);
    case Standing::kSocket: {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return false;
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      // Closing the descriptor leaves the bound socket's name in the file system, which is what
      // the test needs.
      close(fd);
      return bound;
    }
    case Standing::kBlockDevice:
      return MakeNode(path, S_IFBLK, kLoopMajor, kLoopMinor, why);
    case Standing::kLinkToFile:
      WriteFileBytes(target, "someone's own file\n");
      fs::create_symlink(target, path);
      return true;
    case Standing::kDanglingLink:
      // Even the parent folder "absent" does not exist, so its appearance later shows that a
      // program followed the link.
      fs::create_symlink(path.parent_path() / "absent" / "never.txt", path);
      return true;
    case Standing::kHardLink:
      WriteFileBytes(target, "someone's own file\n");
      fs::create_hard_link(target, path);
      return true;
  }
  return false;
}

std::string Fingerprint(const std::filesystem::path& path) {
  struct stat st {};
  // lstat describes a link itself; the recursion below then describes its target, which reads
  // "missing" for a dangling link.
  if (lstat(path.c_str(), &st) != 0) return "missing";
  std::string print = "mode " + std::to_string(st.st_mode & S_IFMT) + " device " +
                      std::to_string(st.st_rdev) + " links " + std::to_string(st.st_nlink);
  if (S_ISLNK(st.st_mode)) {
    const std::filesystem::path target = std::filesystem::read_symlink(path);
    print += " to " + target.string() + " (" + Fingerprint(target) + ")";
  } else if (S_ISREG(st.st_mode)) {
    print += " holding " + ReadFileBytes(path);
  } else if (S_ISDIR(st.st_mode)) {
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      print += " " + entry.path().filename().string();
    }
  }
  return print;
}

// Shared by the reader thread and the owner. `mutex` guards `received` and `closed`; `fd` is set
// before the thread starts.
struct FifoDrain::State {
  int fd = -1;
  std::mutex mutex;
  std::string received;
  bool closed = false;
  std::thread reader;
};

FifoDrain::FifoDrain(const std::filesystem::path& fifo) : state_(std::make_unique<State>()) {
  // Open for reading without waiting for a writer; the thread then waits for data.
  state_->fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (state_->fd < 0) {
    ADD_FAILURE() << "cannot read " << fifo;
    state_->closed = true;
    return;
  }
  // The thread keeps a plain pointer, valid because the destructor joins it before the state is
  // freed.
  State* state = state_.get();
  state_->reader = std::thread([state] {
    // On a non-blocking FIFO, read returns 0 both before a writer has come and after the last has
    // gone; having received data tells the two apart.
    bool written = false;  // a writer came: its closing is the end
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[65536];
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{.fd = state->fd, .events = POLLIN, .revents = 0};
      poll(&ready, 1, 50);
      const ssize_t n = read(state->fd, buffer, sizeof buffer);
      if (n > 0) {
        written = true;
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->received.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 && written) {
        break;  // every writer has closed it
      } else if (n == 0) {
        // Once a writer has hung up, poll can return at once, so this pause prevents a busy loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    const std::lock_guard<std::mutex> lock(state->mutex);
    state->closed = true;
  });
}

FifoDrain::~FifoDrain() {
  // Join first: the thread reads from `fd` until it ends.
  if (state_->reader.joinable()) state_->reader.join();
  if (state_->fd >= 0) close(state_->fd);
}

std::string FifoDrain::Received() {
  // 1000 waits of 10 ms give about ten seconds; the lock is released before each sleep so that the
  // reader can append.
  for (int i = 0; i < 1000; ++i) {
    {
      const std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->closed) return state_->received;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->received;
}

void StandingNameTest::SetUp() {
  std::string why;
  if (!MakeStanding(GetParam().kind, path_, &why)) GTEST_SKIP() << why;
  before_ = Fingerprint(path_);
  // The drain must be reading before the program runs, as opening a FIFO for writing blocks until
  // there is a reader.
  if (GetParam().kind == Standing::kFifo) fifo_.emplace(path_);
  if (GetParam().kind == Standing::kLinkToFifo) fifo_.emplace(path_.string() + ".target");
}

void StandingNameTest::ExpectStillWhatItWas(const std::string& made_whole,
                                            std::initializer_list<std::string_view> also) {
  EXPECT_EQ(Fingerprint(path_), before_);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "absent")) << "nothing made where a link points";
  if (fifo_) {
    // Received waits for the end of the stream, so the comparison sees the whole output.
    EXPECT_EQ(fifo_->Received(), made_whole);
  }
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    const bool expected = name == "out.db" || name == "out.db.target" ||
                          std::find(also.begin(), also.end(), name) != also.end();
    EXPECT_TRUE(expected) << "left behind: " << name;
  }
}

std::filesystem::path AccessFixtures() { return CLIENTES_ACCESS_FIXTURES; }

}  // namespace clientes::testing
