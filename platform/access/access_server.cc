#include "platform/access/access_server.h"

// glib first: mdbtools.h includes it inside extern "C", where its C++ parts cannot be.
#include <glib.h>
#include <mdbtools.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/access_checks.h"
#include "platform/access/access_order.h"
#include "platform/access/access_pages.h"
#include "platform/access/access_values.h"
#include "platform/access/file_end_watch.h"
#include "platform/access/reader_frames.h"
#include "platform/access/reader_process.h"
#include "platform/data/data_error.h"
#include "platform/data/find_text.h"

namespace clientes {
namespace {

// The catalogue's own table is defined on this page of every Access file.
constexpr unsigned long kCatalogueTablePage = 2;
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
// How often a walk or a sort looks whether the program asked it to stop.
constexpr std::chrono::milliseconds kStopInterval{30};
// A sort looks at the clock once in this many comparisons.
constexpr uint64_t kStepsPerClock = 1024;

// The program asked the answer under way to stop.
struct Stopped {};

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
  // Its records, once counted through all its pages (and found to be the number its
  // definition states).
  std::optional<int64_t> counted;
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

// Only some columns of a table bound while it lives.
class BoundOnly {
 public:
  BoundOnly(TableFields& fields, const std::vector<bool>& wanted) : fields_(fields) {
    fields_.BindOnly(wanted);
  }
  ~BoundOnly() { fields_.Bind(true); }
  BoundOnly(const BoundOnly&) = delete;
  BoundOnly& operator=(const BoundOnly&) = delete;

 private:
  TableFields& fields_;
};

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

// A view of a table (reader_frames.h: ReshapeRequest) the program keeps until it drops it:
// a filter, whose records are found as a walk meets them, or the places of an order or the
// groups of a grouping, computed once.
struct View {
  OpenTable* table = nullptr;
  RecordFilter filter;
  std::vector<bool> filtered;          // by column: the filter looks at it
  bool ordered = false;                // positions hold the order
  std::vector<RowPosition> positions;  // of an order, by place
  bool grouped = false;
  FieldKind group_kind = FieldKind::kVariant;          // of a grouping's column
  std::vector<std::pair<FieldValue, int64_t>> groups;  // of a grouping, by place
  uint64_t Rows() const { return grouped ? groups.size() : positions.size(); }
};

// The requests, as the server reads them (also in the middle of an answer, for a stop): a
// request read while no answer was under way waits its turn.
struct RequestStream {
  int fd;
  FrameSplitter splitter;
  std::deque<Frame> waiting;
};

class Server {
 public:
  Server(std::string path, RequestStream& requests, int answers)
      : path_(std::move(path)), requests_(requests), answers_(answers) {
    OpenFile();
  }

  void Answer(const Frame& request) {
    // A stop that came after the end of the answer it was for.
    if (request.kind == FrameKind::kAskStop) return;
    if (!file_) return WriteAll(answers_, ErrorFrame(failure_));
    file_->Watch();
    next_progress_ = std::chrono::steady_clock::now() + kProgressInterval;
    next_stop_look_ = std::chrono::steady_clock::now() + kStopInterval;
    OpenTable* table = nullptr;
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
        case FrameKind::kAskCount: {
          const auto [number, filter] = DecodeCountRequest(request.payload);
          table = &Table(number);
          return Count(*table, Filter(*table, filter));
        }
        case FrameKind::kAskFind: {
          const auto [number, find] = DecodeFindRequest(request.payload);
          table = &Table(number);
          return Find(*table, find);
        }
        case FrameKind::kAskReshape: {
          const ReshapeRequest reshape = DecodeReshapeRequest(request.payload);
          table = &Table(reshape.table);
          return Reshape(*table, reshape);
        }
        case FrameKind::kAskViewRowsAfter:
        case FrameKind::kAskViewRowsBefore: {
          const auto [number, rows] = DecodeRowsRequest(request.payload);
          const View& view = OrderedView(number);
          table = view.table;
          return ViewRows(view, rows, request.kind == FrameKind::kAskViewRowsAfter);
        }
        case FrameKind::kAskViewFind: {
          const auto [number, find] = DecodeFindRequest(request.payload);
          const View& view = OrderedView(number);
          table = view.table;
          return ViewFind(view, find);
        }
        case FrameKind::kAskDropView: {
          const uint32_t number = DecodeDropViewRequest(request.payload);
          if (number < views_.size()) views_[number].reset();
          return WriteAll(answers_, EndFrame());
        }
        default:
          throw DataError("The Access reader was sent a request it does not know.");
      }
    } catch (const DamagedTable&) {
      // Only the requests for a table's records meet its damage this way. The records not
      // yet written are not worth sending: the program drops the answer.
      answer_ = ErrorFrame(Damaged(table->name));
      Flush();
    } catch (const Stopped&) {
      answer_ += StoppedFrame();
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
    // No request is being answered: there is nobody to tell of progress.
    next_progress_ = std::chrono::steady_clock::time_point::max();
    if (!SoundCatalogue()) {
      failure_ = file_->Intact() ? "The table list of the Access file " + Quoted(path_) +
                                       " is damaged and cannot be read."
                                 : CutShort("The table list", path_);
      file_.reset();
    }
  }

  // Whether the table the catalogue is read from is sound as every table read is
  // (ReadTable, Counted): a damaged catalogue could lose a table without a word.
  bool SoundCatalogue() {
    MdbCatalogEntry* catalogue = nullptr;
    for (unsigned i = 0; i < file_->mdb->num_catalog; ++i) {
      auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(file_->mdb->catalog, i));
      if (entry->table_pg == kCatalogueTablePage) catalogue = entry;
    }
    if (catalogue == nullptr) return false;
    std::unique_ptr<OpenTable> table = ReadTable(catalogue);
    try {
      return table != nullptr && Counted(*table) > 0;
    } catch (const DamagedTable&) {
      return false;
    }
  }

  // The table of a catalogue entry with its columns, ready to be walked; nullptr when its
  // definition cannot be read or does not agree with itself.
  std::unique_ptr<OpenTable> ReadTable(MdbCatalogEntry* entry) {
    auto table = std::make_unique<OpenTable>();
    table->name = entry->object_name;
    table->def.reset(mdb_read_table(entry));
    MdbTableDef* def = table->def.get();
    MdbHandle* mdb = file_->mdb.get();
    if (!def || !mdb_read_columns(def) || !file_->Intact() ||
        mdb_read_pg(mdb, entry->table_pg) != mdb->fmt->pg_size || !file_->Intact() ||
        !SoundColumns(*def, PageBuffer(), *mdb->fmt, mdb->f->jet_version == MDB_VER_JET3)) {
      return nullptr;
    }
    mdb_rewind_table(def);
    table->fields = std::make_unique<TableFields>(file_->mdb.get(), def);
    table->pages = std::make_unique<TablePages>(file_->mdb.get(), def);
    return table;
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
    std::unique_ptr<OpenTable> table = ReadTable(entry);
    if (table == nullptr) return WriteAll(answers_, ErrorFrame(Damaged(name)));
    tables_.push_back(std::move(table));
    WriteOpened(static_cast<uint32_t>(tables_.size() - 1));
  }

  void WriteOpened(uint32_t number) {
    const OpenTable& table = *tables_[number];
    WriteAll(answers_, OpenedFrame({.table = number, .stated_rows = table.def->num_rows}) +
                           ColumnsFrame(table.fields->Columns()) + EndFrame());
  }

  // Reads `page` into libmdb's page buffer; the number of row slots it holds. Throws
  // DamagedTable when it is not a sound data page of the table (access_checks.h): a page the
  // table's usage map lists is one of its data pages.
  uint32_t Load(const OpenTable& table, uint32_t page) {
    MdbHandle* mdb = file_->mdb.get();
    const bool read = mdb_read_pg(mdb, page) == mdb->fmt->pg_size;
    if (!file_->Intact() || !read) throw DamagedTable{};
    const std::optional<uint32_t> slots =
        DataPageSlots(PageBuffer(), mdb->fmt->row_count_offset,
                      static_cast<uint32_t>(table.def->entry->table_pg));
    if (!slots) throw DamagedTable{};
    table.def->cur_phys_pg = page;
    return *slots;
  }

  std::span<const unsigned char> PageBuffer() const {
    const MdbHandle* mdb = file_->mdb.get();
    return {mdb->pg_buf, static_cast<size_t>(mdb->fmt->pg_size)};
  }

  // Reads row `row` of the page loaded last, the page and its slot being sound; false for a
  // slot that holds no record. Throws DamagedTable when libmdb cannot read a record.
  bool ReadRow(const OpenTable& table, uint32_t row) {
    if (RowSlot(PageBuffer(), file_->mdb->fmt->row_count_offset, row) & kNoRecord) return false;
    if (!mdb_read_row(table.def.get(), row)) throw DamagedTable{};
    return true;
  }

  // Walks the records of `table` in one direction, starting next to `from` (at it, with
  // include_from) or at that end of the table, and calls visit(position) with each one read
  // and its page loaded until visit returns false. Long values are read through libmdb's
  // other page buffer, so visit may read them and the page stays loaded. Answers whether
  // the walk went past the table's last page (forward) or its first (backward).
  template <class Visit>
  bool Walk(const OpenTable& table, bool forward, const std::optional<RowPosition>& from,
            bool include_from, const Visit& visit) {
    TablePages& pages = *table.pages;
    std::optional<uint32_t> page = from      ? std::optional(from->page)
                                   : forward ? pages.After(0)
                                             : pages.Last();
    // Forward, the first row of the page to read; backward, the row after the last one.
    uint32_t bound = forward ? 0 : UINT32_MAX;
    if (from)
      bound = forward ? from->row + (include_from ? 0 : 1) : from->row + (include_from ? 1 : 0);
    while (page) {
      const uint32_t rows = Load(table, *page);
      ReportProgress(*page);
      LookForStop();
      if (forward) {
        for (uint32_t row = bound; row < rows; ++row) {
          if (ReadRow(table, row) && !visit(RowPosition{*page, row})) return false;
        }
        page = pages.After(*page);
        bound = 0;
      } else {
        for (uint32_t row = std::min(bound, rows); row > 0;) {
          --row;
          if (ReadRow(table, row) && !visit(RowPosition{*page, row})) return false;
        }
        page = pages.Before(*page);
        bound = UINT32_MAX;
      }
    }
    return true;
  }

  // The table's records, counted through all its pages once; throws DamagedTable when they
  // are not as many as its definition states, which a read that has met the table's end
  // then tells.
  int64_t Counted(OpenTable& table) {
    if (table.counted) return *table.counted;
    int64_t count = 0;
    {
      const Unbound unbound(*table.fields);
      Walk(table, true, std::nullopt, false, [&count](const RowPosition&) {
        ++count;
        return true;
      });
    }
    if (!file_->Intact() || count != static_cast<int64_t>(table.def->num_rows)) {
      throw DamagedTable{};
    }
    table.counted = count;
    return count;
  }

  // A read that reaches the table's last record (forward to the end, or backward from the
  // end) checks the table's count (Counted), so that the records it gave are known to be all
  // of them, and the last one's place is its own.
  void Rows(OpenTable& table, const RowsRequest& request, bool forward) {
    const View* filter = Filter(table, request.filter);
    uint64_t to_skip = request.skip;
    uint32_t sent = 0;
    if (request.count > 0) {
      const bool ended = Walk(table, forward, request.from, request.include_from,
                              [&](const RowPosition& position) {
                                std::vector<FieldValue> values = Values(table);
                                if (filter != nullptr && !filter->filter.Keeps(values)) {
                                  return true;
                                }
                                if (to_skip > 0) {
                                  --to_skip;
                                  return true;
                                }
                                Send(position, std::move(values), request.longest);
                                return ++sent < request.count;
                              });
      if (forward ? ended : !request.from) Counted(table);
    }
    if (!file_->Intact()) throw DamagedTable{};
    answer_ += EndFrame();
    Flush();
  }

  // The values of the record libmdb read last.
  std::vector<FieldValue> Values(const OpenTable& table) {
    std::optional<std::vector<FieldValue>> values = table.fields->Values();
    if (!values) throw DamagedTable{};
    return std::move(*values);
  }

  // Only the values of the columns `wanted` says (the others null).
  std::vector<FieldValue> Values(const OpenTable& table, const std::vector<bool>& wanted) {
    std::vector<FieldValue> values(wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
      if (!wanted[i]) continue;
      std::optional<FieldValue> value = table.fields->Value(i);
      if (!value) throw DamagedTable{};
      values[i] = std::move(*value);
    }
    return values;
  }

  // The filter view `filter` names for `table` (RowsRequest::filter); nullptr for none.
  const View* Filter(const OpenTable& table, uint32_t filter) const {
    if (filter == 0) return nullptr;
    if (filter > views_.size() || !views_[filter - 1] || views_[filter - 1]->table != &table ||
        views_[filter - 1]->ordered || views_[filter - 1]->grouped) {
      throw DataError("The Access reader was asked for a filter it has not made.");
    }
    return views_[filter - 1].get();
  }

  const View& OrderedView(uint32_t number) const {
    if (number >= views_.size() || !views_[number] ||
        (!views_[number]->ordered && !views_[number]->grouped)) {
      throw DataError("The Access reader was asked for an order it has not made.");
    }
    return *views_[number];
  }

  // Looks now and then whether the program asked the answer to stop; throws Stopped when it
  // did. Anything else the program sent meanwhile is no request (it waits for each answer).
  void LookForStop() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_stop_look_) return;
    next_stop_look_ = now + kStopInterval;
    // The stop may have come with the request itself, in the same read.
    pollfd waiting{requests_.fd, POLLIN, 0};
    if (poll(&waiting, 1, 0) > 0) {
      char buffer[256];
      const ssize_t n = read(requests_.fd, buffer, sizeof buffer);
      if (n <= 0) _exit(0);  // the program has gone
      requests_.splitter.Append(std::string_view(buffer, static_cast<size_t>(n)));
    }
    bool stop = false;
    while (std::optional<Frame> frame = requests_.splitter.Next(kLongestRequest)) {
      if (frame->kind == FrameKind::kAskStop) {
        stop = true;
      } else {
        requests_.waiting.push_back(std::move(*frame));
      }
    }
    if (stop) throw Stopped{};
  }

  // Tells the program, while a sort computes, that the reader is at work on it.
  void ReportWorking() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_progress_) return;
    next_progress_ = now + kProgressInterval;
    answer_ += WorkingFrame();
    Flush();
  }

  // Reads the record at `position`; false when it is not there (the file changed).
  bool ReadRecord(const OpenTable& table, const RowPosition& position) {
    const uint32_t rows = Load(table, position.page);
    return position.row < rows && ReadRow(table, position.row);
  }

  // Computes the view a reshape asks for and tells the program its number.
  void Reshape(OpenTable& table, const ReshapeRequest& request) {
    const size_t columns = table.fields->Columns().size();
    for (const RowCondition& condition : request.conditions) {
      if (condition.column >= columns || condition.kind == RowCondition::Kind::kEngine) {
        throw DataError("The Access reader was asked for a filter it cannot make.");
      }
    }
    for (const SortKey& key : request.order) {
      if (key.column >= columns) {
        throw DataError("The Access reader was asked to sort by a field the table lacks.");
      }
    }
    if (request.group && *request.group >= columns) {
      throw DataError("The Access reader was asked to count by a field the table lacks.");
    }
    auto view = std::make_unique<View>();
    view->table = &table;
    std::vector<FieldKind> kinds;
    for (const ColumnInfo& column : table.fields->Columns()) kinds.push_back(column.kind);
    view->filter = RecordFilter(request.conditions, kinds);
    if (request.group) view->group_kind = kinds[*request.group];
    view->filtered.assign(columns, false);
    for (const RowCondition& condition : request.conditions) {
      view->filtered[condition.column] = true;
    }
    if (!request.order.empty() || request.group) Compute(table, request, view.get());
    if (!file_->Intact()) throw DamagedTable{};
    views_.push_back(std::move(view));
    const auto number = static_cast<uint32_t>(views_.size() - 1);
    answer_ += ReshapedFrame({.view = number, .rows = views_.back()->Rows()}) + EndFrame();
    Flush();
  }

  // One pass over the table for the values the order or the grouping goes by, then a sort
  // of them in this process (within its memory limit): the places of the order are kept, or
  // the groups with their counts.
  void Compute(const OpenTable& table, const ReshapeRequest& request, View* view) {
    std::vector<size_t> keys;
    for (const SortKey& key : request.order) keys.push_back(key.column);
    if (request.group) keys = {*request.group};
    // Only the fields the order and the filter look at are read.
    std::vector<bool> wanted = view->filtered;
    for (size_t key : keys) wanted[key] = true;
    const BoundOnly bound(*table.fields, wanted);
    std::vector<FieldValue> values;  // keys.size() a record
    std::vector<RowPosition> positions;
    Walk(table, true, std::nullopt, false, [&](const RowPosition& position) {
      std::vector<FieldValue> record = Values(table, wanted);
      if (!view->filter.Keeps(record)) return true;
      positions.push_back(position);
      for (size_t key : keys) values.push_back(std::move(record[key]));
      return true;
    });
    const size_t width = keys.size();
    const auto compare = [&](uint32_t a, uint32_t b) {
      for (size_t k = 0; k < width; ++k) {
        int order = CompareFieldValues(values[a * width + k], values[b * width + k]);
        if (!request.order.empty() && request.order[k].descending) order = -order;
        if (order != 0) return order;
      }
      return 0;
    };
    std::vector<uint32_t> places(positions.size());
    std::iota(places.begin(), places.end(), 0u);
    // Rows of equal values keep the table's order, reversed where the last key runs down.
    const bool down = !request.order.empty() && request.order.back().descending;
    SortStoppably(places, [&](uint32_t a, uint32_t b) {
      const int order = compare(a, b);
      return order != 0 ? order < 0 : down ? a > b : a < b;
    });
    if (!request.group) {
      view->ordered = true;
      view->positions.reserve(places.size());
      for (uint32_t place : places) view->positions.push_back(positions[place]);
      return;
    }
    view->grouped = true;
    for (size_t i = 0; i < places.size();) {
      size_t end = i + 1;
      while (end < places.size() && compare(places[i], places[end]) == 0) ++end;
      view->groups.emplace_back(std::move(values[places[i]]), static_cast<int64_t>(end - i));
      i = end;
    }
    // The greatest count first, equal counts by value (they are in order of value already).
    std::stable_sort(view->groups.begin(), view->groups.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
  }

  // Sorts `places` by `less`, telling the program now and then that it works on and looking
  // whether it asked to stop.
  template <class Less>
  void SortStoppably(std::vector<uint32_t>& places, const Less& less) {
    std::stable_sort(places.begin(), places.end(), [&](uint32_t a, uint32_t b) {
      if (++steps_ % kStepsPerClock == 0) {
        ReportWorking();
        LookForStop();
      }
      return less(a, b);
    });
  }

  // The rows of a view in an order from a place on (forward) or back from it.
  void ViewRows(const View& view, const RowsRequest& request, bool forward) {
    const auto rows = static_cast<int64_t>(view.Rows());
    int64_t place = forward ? 0 : rows - 1;
    if (request.from) {
      place =
          static_cast<int64_t>(request.from->row) + (request.include_from ? 0 : (forward ? 1 : -1));
    }
    place += forward ? static_cast<int64_t>(request.skip) : -static_cast<int64_t>(request.skip);
    for (uint32_t sent = 0; sent < request.count && place >= 0 && place < rows;
         place += forward ? 1 : -1) {
      const auto at = static_cast<size_t>(place);
      if (view.grouped) {
        Send(RowPosition{0, static_cast<uint32_t>(at)},
             {view.groups[at].first, view.groups[at].second}, request.longest);
        ++sent;
        continue;
      }
      // A record that is no longer there is passed over.
      if (!ReadRecord(*view.table, view.positions[at])) continue;
      Send(view.positions[at], Values(*view.table), request.longest);
      ++sent;
    }
    if (!file_->Intact()) throw DamagedTable{};
    answer_ += EndFrame();
    Flush();
  }

  // A search of a view in an order, as Find searches a table: its places, one answer's time
  // at most.
  void ViewFind(const View& view, const FindInTable& find) {
    const auto rows = static_cast<int64_t>(view.Rows());
    const size_t columns = view.grouped ? 2 : view.table->fields->Columns().size();
    if (find.column >= columns) {
      throw DataError("The Access reader was asked to search a field the view does not have.");
    }
    const auto until = std::chrono::steady_clock::now() + kSearchSlice;
    const TextSearch search(find.text);
    FindOutcome outcome;
    int64_t place = find.forward ? 0 : rows - 1;
    if (find.from) {
      place =
          static_cast<int64_t>(find.from->row) + (find.include_from ? 0 : (find.forward ? 1 : -1));
    }
    for (uint64_t looked = 0; place >= 0 && place < rows; place += find.forward ? 1 : -1) {
      const auto at = static_cast<size_t>(place);
      if (!find.from || static_cast<int64_t>(find.from->row) != place) ++outcome.steps;
      outcome.position = RowPosition{0, static_cast<uint32_t>(at)};
      std::optional<std::string> text;
      if (view.grouped) {
        text = find.column == 0 ? OwnText(view.groups[at].first, view.group_kind)
                                : OwnText(FieldValue(view.groups[at].second), FieldKind::kInt64);
      } else if (ReadRecord(*view.table, view.positions[at])) {
        text = OwnText(Values(*view.table)[find.column],
                       view.table->fields->Columns()[find.column].kind);
      }
      if (text && search.FoundIn(*text)) {
        outcome.kind = FindOutcome::Kind::kFound;
        break;
      }
      LookForStop();
      if (++looked % 256 == 0 && std::chrono::steady_clock::now() >= until) {
        outcome.kind = FindOutcome::Kind::kLookedFarEnough;
        break;
      }
    }
    if (!file_->Intact()) throw DamagedTable{};
    WriteAll(answers_, FoundFrame(outcome) + EndFrame());
  }

  // Adds a record at `position` with `values` to the answer.
  void Send(const RowPosition& position, std::vector<FieldValue> values, uint64_t longest) {
    ReaderRow row{.position = position, .values = std::move(values), .partial = {}};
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

  // Looks for the first record whose field shows the text, for at most kSearchSlice. A search
  // that finds none checks the table's count (Counted): none means none of all the records.
  void Find(OpenTable& table, const FindInTable& find) {
    if (find.column >= table.fields->Columns().size()) {
      throw DataError("The Access reader was asked to search a field the table does not have.");
    }
    const auto until = std::chrono::steady_clock::now() + kSearchSlice;
    FindOutcome outcome;
    uint64_t looked = 0;
    const TextSearch search(find.text);
    const FieldKind kind = table.fields->Columns()[find.column].kind;
    const View* filter = Filter(table, find.filter);
    Walk(table, find.forward, find.from, find.include_from, [&](const RowPosition& position) {
      const std::vector<FieldValue> values = Values(table);
      if (filter != nullptr && !filter->filter.Keeps(values)) {
        // A record the filter leaves out is no step, but the search goes on from it.
        outcome.position = position;
        if (++looked % 256 == 0 && std::chrono::steady_clock::now() >= until) {
          outcome.kind = FindOutcome::Kind::kLookedFarEnough;
          return false;
        }
        return true;
      }
      if (!find.from || position != *find.from) ++outcome.steps;
      outcome.position = position;
      const std::optional<std::string> text = OwnText(values[find.column], kind);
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
    if (outcome.kind == FindOutcome::Kind::kNone) Counted(table);
    if (!file_->Intact()) throw DamagedTable{};
    WriteAll(answers_, FoundFrame(outcome) + EndFrame());
  }

  // The table's records (Counted), or those a filter keeps, converting no value but those it
  // looks at.
  void Count(OpenTable& table, const View* filter) {
    int64_t count = 0;
    if (filter == nullptr) {
      count = Counted(table);
    } else {
      const BoundOnly bound(*table.fields, filter->filtered);
      Walk(table, true, std::nullopt, false, [&](const RowPosition&) {
        count += filter->filter.Keeps(Values(table, filter->filtered)) ? 1 : 0;
        return true;
      });
      if (!file_->Intact()) throw DamagedTable{};
    }
    WriteAll(answers_, CountFrame(count) + EndFrame());
  }

  std::string path_;
  RequestStream& requests_;
  int answers_;
  std::unique_ptr<AccessFile> file_;
  std::string failure_;  // why the file cannot be read, while file_ is null
  std::vector<std::unique_ptr<OpenTable>> tables_;
  std::vector<std::unique_ptr<View>> views_;  // by number; null once dropped
  std::string answer_;  // the records of an answer, written a good part at a time
  std::chrono::steady_clock::time_point next_progress_;
  std::chrono::steady_clock::time_point next_stop_look_;
  uint64_t steps_ = 0;  // comparisons of sorts, for looking at the clock now and then
};

}  // namespace

void ServeAccessFile(const std::string& path, int requests, int answers) {
  ExitWhenOutOfMemory();
  RequestStream stream{requests, {}, {}};
  Server server(path, stream, answers);
  char buffer[4096];
  for (;;) {
    while (!stream.waiting.empty()) {
      const Frame request = std::move(stream.waiting.front());
      stream.waiting.pop_front();
      server.Answer(request);
    }
    while (std::optional<Frame> request = stream.splitter.Next(kLongestRequest)) {
      server.Answer(*request);
    }
    const ssize_t n = read(requests, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program has closed its end
    stream.splitter.Append(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

}  // namespace clientes
