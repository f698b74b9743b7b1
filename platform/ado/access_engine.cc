#include "platform/ado/access_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ado/access_reader.h"
#include "platform/ado/data_error.h"
#include "platform/ado/query_text.h"
#include "platform/ado/reader_frames.h"

namespace clientes {
namespace {

// Most bytes one reading may deliver: a table beyond this is refused rather than exhausting
// memory.
constexpr size_t kMaxDelivered = 512u * 1024 * 1024;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// One run of the reader in a child process. `work` runs in the child and writes frames to
// the descriptor it is given; `on_frame` sees each frame but the end and error frames.
void RunReader(const std::filesystem::path& path, const std::function<void(int)>& work,
               const std::function<void(const Frame&)>& on_frame) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw DataError("Could not start reading the Access file " + Quoted(path.string()) + " (" +
                    std::strerror(errno) + ").");
  }
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    throw DataError("Could not start reading the Access file " + Quoted(path.string()) + " (" +
                    std::strerror(errno) + ").");
  }
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(fds[0]);
    // What libmdb prints is no concern of the user's screen.
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    signal(SIGPIPE, SIG_DFL);
    try {
      work(fds[1]);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  close(fds[1]);
  const int from_child = fds[0];
  const auto finish = [&] {
    close(from_child);
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  };
  const std::string file = Quoted(path.string());
  const auto deadline = std::chrono::steady_clock::now() + kAccessReadTimeLimit;
  FrameSplitter splitter;
  size_t delivered = 0;
  try {
    char buffer[65536];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        throw DataError("Reading the Access file " + file + " took longer than " +
                        std::to_string(kAccessReadTimeLimit.count() / 1000) +
                        " seconds; the file is damaged or too large.");
      }
      pollfd waiting{from_child, POLLIN, 0};
      const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;  // time is checked at the top
      const ssize_t n = read(from_child, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        throw DataError("The Access file " + file +
                        " is damaged: the reader stopped before the end.");
      }
      delivered += static_cast<size_t>(n);
      if (delivered > kMaxDelivered) {
        throw DataError("The Access file " + file + " holds more data than this program can hold.");
      }
      splitter.Append(std::string_view(buffer, static_cast<size_t>(n)));
      while (std::optional<Frame> frame = splitter.Next(kMaxDelivered)) {
        if (frame->kind == FrameKind::kEnd) {
          finish();
          return;
        }
        if (frame->kind == FrameKind::kError) throw DataError(frame->payload);
        on_frame(*frame);
      }
    }
  } catch (...) {
    finish();
    throw;
  }
}


class AccessDatabase : public Database {
 public:
  AccessDatabase(std::filesystem::path path, std::vector<std::string> tables)
      : path_(std::move(path)), tables_(std::move(tables)) {}

  std::unique_ptr<ResultSet> Query(std::string_view query) override {
    const std::optional<std::string> requested = WholeTableQuery(query);
    if (!requested) {
      throw DataError("The query " + Quoted(query) + " cannot be run on the Access file " +
                      Quoted(path_.string()) + ": only \"SELECT * FROM table\" is understood.");
    }
    const std::string* table = nullptr;
    for (const std::string& name : tables_) {
      if (SameName(name, *requested)) table = &name;
    }
    if (table == nullptr) {
      throw DataError("The table or query " + Quoted(*requested) +
                      " is not found in the database file " + Quoted(path_.string()) + ".");
    }
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<FieldValue>> rows;
    bool have_columns = false;
    const std::string path = path_.string();
    const std::string name = *table;
    RunReader(
        path_, [&](int fd) { WriteAccessTable(path, name, fd); },
        [&](const Frame& frame) {
          if (frame.kind == FrameKind::kColumns && !have_columns) {
            columns = DecodeColumns(frame.payload);
            have_columns = true;
          } else if (frame.kind == FrameKind::kRow && have_columns) {
            rows.push_back(DecodeRow(frame.payload, columns.size()));
          } else {
            throw DataError("The Access reader sent data that could not be understood.");
          }
        });
    if (!have_columns) {
      throw DataError("The Access reader sent data that could not be understood.");
    }
    return std::make_unique<HeldResultSet>(std::move(columns), std::move(rows));
  }

 private:
  std::filesystem::path path_;
  std::vector<std::string> tables_;
};

}  // namespace

std::unique_ptr<Database> OpenAccessDatabase(const std::filesystem::path& path) {
  std::vector<std::string> tables;
  bool have_tables = false;
  const std::string file = path.string();
  RunReader(
      path, [&](int fd) { WriteAccessTableNames(file, fd); },
      [&](const Frame& frame) {
        if (frame.kind != FrameKind::kTables || have_tables) {
          throw DataError("The Access reader sent data that could not be understood.");
        }
        tables = DecodeTables(frame.payload);
        have_tables = true;
      });
  if (!have_tables) throw DataError("The Access reader sent data that could not be understood.");
  return std::make_unique<AccessDatabase>(path, std::move(tables));
}

}  // namespace clientes
