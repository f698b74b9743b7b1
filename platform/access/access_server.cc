#include "platform/access/access_server.h"

// glib first: mdbtools.h includes it inside extern "C", where its C++ parts cannot be.
#include <glib.h>
#include <mdbtools.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/access_pages.h"
#include "platform/access/access_values.h"
#include "platform/access/file_end_watch.h"
#include "platform/access/reader_frames.h"
#include "platform/access/reader_process.h"
#include "platform/data/data_error.h"
#include "platform/data/find_text.h"

namespace clientes {
namespace {

// A request is a name or a few numbers.
constexpr size_t kLongestRequest = 64 * 1024;
// The records of an answer are written to the program in parts of about this size.
constexpr size_t kAnswerChunk = 64 * 1024;
// How often a long walk over a table tells the program how far it has come, well within the
// time the program waits for a sign of life.
constexpr std::chrono::milliseconds kProgressInterval{250};
// A search looks at records for about this long in one answer, well inside an answer's time
// limit, then says how far it went; the program asks it to go on from there.
constexpr std::chrono::milliseconds kSearchSlice{250};

void WriteAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);  // the program has gone; nobody is left to tell
    written += static_cast<size_t>(n);
  }
}

// libmdb allocates through GLib, which ends the process with a trap when memory runs out
// (past the reader's limit, say); the reader ends with the exit code that tells the program
// so instead.
void OnGlibError(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  if (message != nullptr && std::strstr(message, "failed to allocate") != nullptr) {
    _exit(kReaderOutOfMemoryExit);
  }
}

void ExitWhenOutOfMemory() {
  g_log_set_handler("GLib", static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL),
                    OnGlibError, nullptr);
}

struct HandleCloser {
  void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

struct TableFreer {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using TableDef = std::unique_ptr<MdbTableDef, TableFreer>;

// An open Access file whose reads past its end are watched (file_end_watch.h).
struct AccessFile {
  FileEnd end;
  Handle mdb;  // goes before `end`, which it reads through
  // Whether every page read since the last Watch lay inside the file.
  bool Intact() const { return !end.Reached(); }
  void Watch() {
    end.passed = false;
    end.measuring = false;
  }
};

// The sentence for a file whose pages point past its end.
std::string CutShort(const std::string& what, const std::string& path) {
  return what + " of the Access file " + Quoted(path) +
         " is damaged: it refers to pages past the end of the file, which has been cut short.";
}

// libmdb reads the names of a Jet 4 or ACE file (tables, fields) as UCS-2, which has no
// characters outside the Basic Multilingual Plane ("emoji🦀" would come out "emoji??"); the
// files hold UTF-16, which has them.
void ReadNamesAsUtf16(MdbHandle* mdb) {
#if MDBTOOLS_H_HAVE_ICONV_H
  if (mdb->f->jet_version == MDB_VER_JET3) return;
  const iconv_t utf16 = iconv_open("UTF-8", "UTF-16LE");
  if (utf16 == reinterpret_cast<iconv_t>(-1)) return;  // the library's own reading stays
  if (mdb->iconv_in != reinterpret_cast<iconv_t>(-1)) iconv_close(mdb->iconv_in);
  mdb->iconv_in = utf16;
#else
  (void)mdb;
#endif
}

std::vector<MdbCatalogEntry*> UserTables(MdbHandle* mdb) {
  std::vector<MdbCatalogEntry*> tables;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) tables.push_back(entry);
  }
  return tables;
}

// A table the program has opened. The reader keeps it for the rest of the run: the program
// opens a few tables at most, and the pages met are worth keeping.
struct OpenTable {
  std::string name;
  TableDef def;
  std::unique_ptr<TableFields> fields;
  std::unique_ptr<TablePages> pages;
};

// Cuts a text or binary value to `longest` characters or bytes; whether it was longer.
bool Cut(FieldValue& value, uint64_t longest) {
  const auto length = [](const FieldValue& v) -> size_t {
    if (const auto* text = std::get_if<std::string>(&v)) return text->size();
    if (const auto* bytes = std::get_if<Bytes>(&v)) return bytes->size();
    return 0;
  };
  const size_t before = length(value);
  Shorten(value, static_cast<size_t>(longest));
  return length(value) < before;
}

// The columns of a table unbound while it lives.
class Unbound {
 public:
  explicit Unbound(TableFields& fields) : fields_(fields) { fields_.Bind(false); }
  ~Unbound() { fields_.Bind(true); }
  Unbound(const Unbound&) = delete;
  Unbound& operator=(const Unbound&) = delete;

 private:
  TableFields& fields_;
};

class Server {
 public:
  Server(std::string path, int answers) : path_(std::move(path)), answers_(answers) { OpenFile(); }

  void Answer(const Frame& request) {
    if (!file_) return WriteAll(answers_, ErrorFrame(failure_));
    file_->Watch();
    next_progress_ = std::chrono::steady_clock::now() + kProgressInterval;
    const OpenTable* table = nullptr;
    try {
      switch (request.kind) {
        case FrameKind::kAskTables:
          return Tables();
        case FrameKind::kAskOpen:
          return Open(DecodeOpenRequest(request.payload));
        case FrameKind::kAskRowsAfter:
        case FrameKind::kAskRowsBefore: {
          const auto [number, rows] = DecodeRowsRequest(request.payload);
          table = &Table(number);
          return Rows(*table, rows, request.kind == FrameKind::kAskRowsAfter);
        }
        case FrameKind::kAskCount:
          table = &Table(DecodeCountRequest(request.payload));
          return Count(*table);
        case FrameKind::kAskFind: {
          const auto [number, find] = DecodeFindRequest(request.payload);
          table = &Table(number);
          return Find(*table, find);
        }
        default:
          throw DataError("The Access reader was sent a request it does not know.");
      }
    } catch (const DamagedTable&) {
      // Only the requests for a table's records meet its damage this way. The records not
      // yet written are not worth sending: the program drops the answer.
      answer_ = ErrorFrame(Damaged(table->name));
      Flush();
    }
  }

 private:
  // Opens the file and reads its catalogue; on failure keeps the sentence that every request
  // is then answered with.
  void OpenFile() {
    auto file = std::make_unique<AccessFile>();
    file->mdb.reset(mdb_open(path_.c_str(), MDB_NOFLAGS));
    MdbHandle* mdb = file->mdb.get();
    if (!mdb || !WatchReadsPastTheEnd(&mdb->f->stream, static_cast<size_t>(mdb->fmt->pg_size),
                                      &file->end)) {
      failure_ =
          "The Access file " + Quoted(path_) + " is damaged or of a kind that cannot be read.";
      return;
    }
    if (file->end.size % static_cast<uint64_t>(mdb->fmt->pg_size) != 0) {
      failure_ = "The Access file " + Quoted(path_) +
                 " is damaged: it ends inside a page, so it has been cut short.";
      return;
    }
    ReadNamesAsUtf16(mdb);
    mdb_set_bind_size(mdb, kBindSize);
    mdb_set_boolean_fmt_numbers(mdb);
    if (!mdb_read_catalog(mdb, MDB_TABLE) || !file->Intact()) {
      failure_ = file->Intact() ? "The table list of the Access file " + Quoted(path_) +
                                      " is damaged and cannot be read."
                                : CutShort("The table list", path_);
      return;
    }
    file_ = std::move(file);
  }

  // The sentence for a table that cannot be read.
  std::string Damaged(const std::string& table) const {
    const std::string what = "The table " + Quoted(table);
    return file_->Intact()
               ? what + " of the Access file " + Quoted(path_) + " is damaged and cannot be read."
               : CutShort(what, path_);
  }

  OpenTable& Table(uint32_t number) {
    if (number >= tables_.size()) {
      throw DataError("The Access reader was asked for a table it has not opened.");
    }
    return *tables_[number];
  }

  void Tables() {
    std::vector<std::string> names;
    for (const MdbCatalogEntry* entry : UserTables(file_->mdb.get())) {
      names.emplace_back(entry->object_name);
    }
    WriteAll(answers_, TablesFrame(names) + EndFrame());
  }

  // Opens the user table named `name` (matched exactly, as the catalogue gives it).
  void Open(const std::string& name) {
    for (size_t i = 0; i < tables_.size(); ++i) {
      if (tables_[i]->name == name) return WriteOpened(static_cast<uint32_t>(i));
    }
    MdbCatalogEntry* entry = nullptr;
    for (MdbCatalogEntry* candidate : UserTables(file_->mdb.get())) {
      if (name == candidate->object_name) entry = candidate;
    }
    if (entry == nullptr) {
      return WriteAll(answers_,
                      ErrorFrame("The table or query " + Quoted(name) +
                                 " is not found in the database file " + Quoted(path_) + "."));
    }
    auto table = std::make_unique<OpenTable>();
    table->name = name;
    table->def.reset(mdb_read_table(entry));
    MdbTableDef* def = table->def.get();
    if (!def || !mdb_read_columns(def) || !file_->Intact()) {
      return WriteAll(answers_, ErrorFrame(Damaged(name)));
    }
    mdb_rewind_table(def);
    table->fields = std::make_unique<TableFields>(file_->mdb.get(), def);
    table->pages = std::make_unique<TablePages>(file_->mdb.get(), def);
    tables_.push_back(std::move(table));
    WriteOpened(static_cast<uint32_t>(tables_.size() - 1));
  }

  void WriteOpened(uint32_t number) {
    const OpenTable& table = *tables_[number];
    WriteAll(answers_, OpenedFrame({.table = number, .stated_rows = table.def->num_rows}) +
                           ColumnsFrame(table.fields->Columns()) + EndFrame());
  }

  // Reads `page` into libmdb's page buffer; the number of records its table of row offsets
  // holds, or 0 when it is not a data page of the table.
  uint32_t Load(const OpenTable& table, uint32_t page) {
    MdbHandle* mdb = file_->mdb.get();
    const bool read = mdb_read_pg(mdb, page) == mdb->fmt->pg_size;
    if (!file_->Intact()) throw DamagedTable{};
    if (!read || mdb->pg_buf[0] != MDB_PAGE_DATA ||
        static_cast<unsigned long>(mdb_get_int32(mdb->pg_buf, 4)) != table.def->entry->table_pg) {
      return 0;
    }
    table.def->cur_phys_pg = page;
    return static_cast<uint32_t>(mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset));
  }

  // Walks the records libmdb reads of `table` in one direction, starting next to `from` (at
  // it, with include_from) or at that end of the table, and calls visit(position) with each
  // one read and its page loaded until visit returns false. Long values are read through
  // libmdb's other page buffer, so visit may read them and the page stays loaded.
  template <class Visit>
  void Walk(const OpenTable& table, bool forward, const std::optional<RowPosition>& from,
            bool include_from, const Visit& visit) {
    // libmdb takes a table whose definition states no records for an empty one.
    if (table.def->num_rows == 0) return;
    TablePages& pages = *table.pages;
    std::optional<uint32_t> page = from      ? std::optional(from->page)
                                   : forward ? pages.After(0)
                                             : pages.Last();
    // Forward, the first row of the page to read; backward, the row after the last one.
    uint32_t bound = forward ? 0 : UINT32_MAX;
    if (from)
      bound = forward ? from->row + (include_from ? 0 : 1) : from->row + (include_from ? 1 : 0);
    MdbTableDef* def = table.def.get();
    while (page) {
      const uint32_t rows = Load(table, *page);
      ReportProgress(*page);
      if (forward) {
        for (uint32_t row = bound; row < rows; ++row) {
          if (mdb_read_row(def, row) && !visit(RowPosition{*page, row})) return;
        }
        page = pages.After(*page);
        bound = 0;
      } else {
        for (uint32_t row = std::min(bound, rows); row > 0;) {
          --row;
          if (mdb_read_row(def, row) && !visit(RowPosition{*page, row})) return;
        }
        page = pages.Before(*page);
        bound = UINT32_MAX;
      }
    }
  }

  void Rows(const OpenTable& table, const RowsRequest& request, bool forward) {
    uint64_t to_skip = request.skip;
    uint32_t sent = 0;
    if (request.count > 0) {
      Walk(table, forward, request.from, request.include_from, [&](const RowPosition& position) {
        if (to_skip > 0) {
          --to_skip;
          return true;
        }
        Send(table, position, request.longest);
        return ++sent < request.count;
      });
    }
    if (!file_->Intact()) throw DamagedTable{};
    answer_ += EndFrame();
    Flush();
  }

  // Adds the record libmdb read last, at `position`, to the answer.
  void Send(const OpenTable& table, const RowPosition& position, uint64_t longest) {
    std::optional<std::vector<FieldValue>> values = table.fields->Values();
    if (!values) throw DamagedTable{};
    ReaderRow row{.position = position, .values = std::move(*values), .partial = {}};
    if (longest > 0) {
      row.partial.resize(row.values.size());
      bool any = false;
      for (size_t i = 0; i < row.values.size(); ++i) {
        row.partial[i] = Cut(row.values[i], longest);
        any |= row.partial[i];
      }
      if (!any) row.partial.clear();
    }
    answer_ += RowFrame(row);
    if (answer_.size() >= kAnswerChunk) Flush();
  }

  void Flush() {
    WriteAll(answers_, answer_);
    answer_.clear();
  }

  // Tells the program, now and then, the page a long walk has reached, so that it waits for
  // as long as the walk goes on reading pages.
  void ReportProgress(uint32_t page) {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_progress_) return;
    next_progress_ = now + kProgressInterval;
    answer_ += ProgressFrame(page);
    Flush();
  }

  // Looks for the first record whose field shows the text, for at most kSearchSlice.
  void Find(const OpenTable& table, const FindInTable& find) {
    if (find.column >= table.fields->Columns().size()) {
      throw DataError("The Access reader was asked to search a field the table does not have.");
    }
    const auto until = std::chrono::steady_clock::now() + kSearchSlice;
    FindOutcome outcome;
    uint64_t looked = 0;
    const TextSearch search(find.text);
    Walk(table, find.forward, find.from, find.include_from, [&](const RowPosition& position) {
      if (!find.from || position != *find.from) ++outcome.steps;
      outcome.position = position;
      std::optional<std::vector<FieldValue>> values = table.fields->Values();
      if (!values) throw DamagedTable{};
      const std::optional<std::string> text = OwnText((*values)[find.column]);
      if (text && search.FoundIn(*text)) {
        outcome.kind = FindOutcome::Kind::kFound;
        return false;
      }
      if (++looked % 256 == 0 && std::chrono::steady_clock::now() >= until) {
        outcome.kind = FindOutcome::Kind::kLookedFarEnough;
        return false;
      }
      return true;
    });
    if (!file_->Intact()) throw DamagedTable{};
    WriteAll(answers_, FoundFrame(outcome) + EndFrame());
  }

  // Counts the records libmdb reads, page by page, without converting any value.
  void Count(const OpenTable& table) {
    int64_t count = 0;
    {
      const Unbound unbound(*table.fields);
      Walk(table, true, std::nullopt, false, [&count](const RowPosition&) {
        ++count;
        return true;
      });
    }
    if (!file_->Intact()) throw DamagedTable{};
    WriteAll(answers_, CountFrame(count) + EndFrame());
  }

  std::string path_;
  int answers_;
  std::unique_ptr<AccessFile> file_;
  std::string failure_;  // why the file cannot be read, while file_ is null
  std::vector<std::unique_ptr<OpenTable>> tables_;
  std::string answer_;  // the records of an answer, written a good part at a time
  std::chrono::steady_clock::time_point next_progress_;
};

}  // namespace

void ServeAccessFile(const std::string& path, int requests, int answers) {
  ExitWhenOutOfMemory();
  Server server(path, answers);
  FrameSplitter splitter;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(requests, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program has closed its end
    splitter.Append(std::string_view(buffer, static_cast<size_t>(n)));
    while (std::optional<Frame> request = splitter.Next(kLongestRequest)) server.Answer(*request);
  }
}

}  // namespace clientes
