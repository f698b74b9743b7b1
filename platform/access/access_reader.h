// The program's side of an Access file's reader: one reader process (reader_process.h) for
// the file, alive as long as this object, that answers one request at a time.
//
// What the program holds is what it asks for: a table's columns, a batch of records with
// their positions, a count. Records come in the order of the table's pages, forward from a
// position or backward from one; a position is only ever one this reader gave. Every method
// throws DataError: the reader's own sentence for a table that is not there or is damaged,
// or, for a reader that failed, the sentence that says how, after which every method fails
// so.
//
// A reader process ended from outside (another program's kill, the kernel's out-of-memory
// killer) is not the file's fault: it is started again, with the tables this one had open,
// and the request asked again, so the read goes on at the same record; a second end from
// outside in the same request is the file's error. A request the wait watch stopped fails
// with the watch's sentence, and the next one finds a reader started again. A reader that
// crashed inside libmdb, or went past its memory, is the file's error for good.
//
// The views the program holds outlive the reader process that computed them: this object
// keeps what asked for each (never its rows), and a reader started again computes a view
// again when a request first needs it, so a view nobody reads again costs nothing. A view is
// computed from its table alone (a filter of a filter is one view with both conditions), so
// none waits for another. Where computing it again fails, the user stops it (DataStopped), or
// it comes out with another number of rows (another program changed the file, so its places
// are no longer those the program holds), every read of the view fails with why from then on.
#ifndef CLIENTES_PLATFORM_ACCESS_ACCESS_READER_H_
#define CLIENTES_PLATFORM_ACCESS_ACCESS_READER_H_

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/reader_frames.h"
#include "platform/access/reader_process.h"
#include "platform/data/field_value.h"

namespace clientes {

// A table the reader has opened.
struct AccessTable {
  uint32_t number = 0;  // the reader's own
  std::vector<ColumnInfo> columns;
  int64_t stated_rows = 0;  // as the table's definition states it
};

class AccessReader {
 public:
  // Starts the reader of the Access file at `path`; nothing of the file is read yet. The
  // answers that can take long (a count, a search, a reshape, the rows of a filter) the
  // reader stops itself when the wait watch says to stop (reader_process.h).
  explicit AccessReader(const std::filesystem::path& path, const ReaderLimits& limits = {});

  // The names of the file's user tables, in the catalogue's order.
  std::vector<std::string> Tables();
  // Opens the user table of that name (exactly as Tables() gives it).
  AccessTable Open(const std::string& name);
  // The records `request` asks for that follow its position (from the first record when it
  // has none), in order; fewer than asked only when the table ends.
  std::vector<ReaderRow> RowsAfter(const AccessTable& table, const RowsRequest& request);
  // The records `request` asks for before its position (from the last record when it has
  // none), nearest first; fewer than asked only when the table starts.
  std::vector<ReaderRow> RowsBefore(const AccessTable& table, const RowsRequest& request);
  // The table's records (those of the filter view `filter` - 1, when it is not 0), counted
  // through all its pages.
  int64_t Count(const AccessTable& table, uint32_t filter = 0);
  // One answer of a search (the reader looks as far as one answer's time allows).
  FindOutcome Find(const AccessTable& table, const FindInTable& find);

  // A view of the table: a filter, an order or a grouping (reader_frames.h), numbered by this
  // object for as long as it is not dropped. Throws DataStopped when the user stopped
  // computing it.
  ReshapedView Reshape(const ReshapeRequest& request);
  // The rows of a view in an order (`columns` a row), from the place request.from->row.
  std::vector<ReaderRow> ViewRowsAfter(uint32_t view, size_t columns, const RowsRequest& request);
  std::vector<ReaderRow> ViewRowsBefore(uint32_t view, size_t columns, const RowsRequest& request);
  FindOutcome FindInView(uint32_t view, const FindInTable& find);
  // Lets the reader forget the view, with the next request. Never throws.
  void DropView(uint32_t view) noexcept;

  // The reader process's id while it runs (for tests that end it from outside).
  pid_t child() const { return process_->child(); }

 private:
  // A view the program holds: what made it, the rows it had, and its number in the reader
  // now running (none until that reader has computed it).
  struct KeptView {
    ReshapeRequest request;
    uint64_t rows = 0;
    std::optional<uint32_t> number;
    std::string failure{};  // why it could not be computed again: its every read fails so
  };

  // `number` a table's or, for kAskViewRowsAfter and kAskViewRowsBefore, a view's.
  std::vector<ReaderRow> Rows(FrameKind kind, uint32_t number, size_t columns,
                              const RowsRequest& request, Stoppable stoppable);
  // Asks the request `request` makes, handing its frames to `on_frame`, after telling the
  // reader of the views dropped since the last request; `restart` empties what an answer cut
  // short left behind, before the request is made and asked again of a reader started
  // again (whose numbers of the views may differ).
  void Ask(const std::function<std::string()>& request,
           const std::function<void(const Frame&)>& on_frame, const std::function<void()>& restart,
           Stoppable stoppable = Stoppable::kNo);
  // A new reader process, with the tables the last one had open opened again in order.
  void Start();
  // The running reader's number of this object's view `view`, which it computes first where
  // it has not yet. Throws as Reshape does, and the view's failure once it has one.
  uint32_t ReaderView(uint32_t view);
  // A RowsRequest::filter in the running reader's numbers.
  uint32_t ReaderFilter(uint32_t filter);

  std::filesystem::path path_;
  ReaderLimits limits_;
  std::unique_ptr<ReaderProcess> process_;
  std::vector<std::string> opened_;  // by table number
  std::vector<uint32_t> dropped_;    // views to drop with the next request (the reader's numbers)
  std::map<uint32_t, KeptView> views_;  // by this object's number, the order they were made in
  uint32_t next_view_ = 0;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ACCESS_ACCESS_READER_H_
