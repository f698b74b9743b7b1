/*
 * Sends requests to a reader process and turns its answer frames into tables, rows, counts and
 * views. Callers' requests go through Ask, which starts the process again and retries once when it
 * was ended from outside. Tables are reopened in their first order so that their numbers stay
 * valid, while views have a lasting number here and are computed again when next used. Views
 * dropped by callers wait in a list until the next request.
 */
#include "platform/access/access_reader.h"

#include <string.h>

#include <new>

#include "platform/access/access_server.h"
#include "platform/data/data_error.h"

namespace clientes {
namespace {

[[noreturn]] void NotUnderstood() {
  throw DataError("The Access reader sent data that could not be understood.");
}

// Takes one frame of the kind `kind` from an answer, refusing any other and a second one.
template <class Decoded>
std::function<void(const Frame&)> TakeOne(FrameKind kind, std::optional<Decoded>& into,
                                          Decoded (*decode)(std::string_view)) {
  // The returned function writes to the caller's variable, which must outlive the request; a retry
  // must empty it first, or the new answer would pass for a second frame.
  return [kind, &into, decode](const Frame& frame) {
    if (frame.kind != kind || into) NotUnderstood();
    into = decode(frame.payload);
  };
}

template <class Decoded>
Decoded Taken(std::optional<Decoded>& taken) {
  if (!taken) NotUnderstood();
  return std::move(*taken);
}

}  // namespace

AccessReader::AccessReader(const std::filesystem::path& path, const ReaderLimits& limits)
    : path_(path), limits_(limits) {
  Start();
}

void AccessReader::Start() {
  // A reader started again holds none of the views of the one before.
  dropped_.clear();
  // Only the reader's numbers are forgotten; each view keeps its request, from which ReaderView
  // computes it again.
  for (auto& [view, kept] : views_) kept.number.reset();
  process_ = std::make_unique<ReaderProcess>(path_, limits_,
                                             [file = path_.string()](int requests, int answers) {
                                               ServeAccessFile(file, requests, answers);
                                             });
  // The tables get their numbers in the order they are opened.
  for (size_t number = 0; number < opened_.size(); ++number) {
    // Only the number matters here, so the column frames are passed over. It must be the old one,
    // as callers hold it in their AccessTable.
    std::optional<OpenedTable> opened;
    process_->Ask(AskOpenFrame(opened_[number]), [&](const Frame& frame) {
      if (frame.kind == FrameKind::kOpened && !opened) opened = DecodeOpened(frame.payload);
    });
    if (!opened || opened->table != number) NotUnderstood();
  }
}

void AccessReader::Ask(const std::function<std::string()>& request,
                       const std::function<void(const Frame&)>& on_frame,
                       const std::function<void()>& restart, Stoppable stoppable) {
  if (process_->ending() == ReaderProcess::Ending::kStopped) Start();
  // Counts the times the reader was ended from outside during this request: the first leads to
  // another attempt, the second to the error below. An end while tables are reopened counts too.
  for (int ended = 0;;) {
    try {
      if (ended > 0) {
        // Clears what the broken attempt had already delivered, such as half a batch of rows,
        // which would otherwise come twice.
        restart();
        Start();
      }
      // The views dropped since the last request go first: nothing may fail where they are
      // dropped (a result set's end).
      while (!dropped_.empty()) {
        const uint32_t view = dropped_.back();
        process_->Ask(AskDropViewFrame(view), [](const Frame&) { NotUnderstood(); });
        // Taken off the list only once the reader has answered, so a failed request does not lose
        // the number.
        dropped_.pop_back();
      }
      // Built here and not before the loop, because the numbers of views in it change with a new
      // reader, and building it may itself ask the reader to compute a view.
      process_->Ask(request(), on_frame, stoppable);
      return;
    } catch (const DataError&) {
      if (process_->ending() != ReaderProcess::Ending::kFromOutside) throw;
      if (++ended < 2) continue;
      const int signal = process_->signal();
      throw DataError("The Access file " + Quoted(path_.string()) +
                      " could not be read: its reader was ended twice in one read, the second "
                      "time by signal " +
                      std::to_string(signal) + " (" + strsignal(signal) +
                      "); the file may be damaged.");
    }
  }
}

std::vector<std::string> AccessReader::Tables() {
  std::optional<std::vector<std::string>> names;
  Ask(AskTablesFrame, TakeOne(FrameKind::kTables, names, DecodeTables), [&] { names.reset(); });
  return Taken(names);
}

AccessTable AccessReader::Open(const std::string& name) {
  std::optional<OpenedTable> opened;
  std::optional<std::vector<ColumnInfo>> columns;
  Ask([&] { return AskOpenFrame(name); },
      [&](const Frame& frame) {
        // The first frame must be the table's number and stated rows, the second its columns;
        // TakeOne refuses another order or a third.
        if (!opened) return TakeOne(FrameKind::kOpened, opened, DecodeOpened)(frame);
        TakeOne(FrameKind::kColumns, columns, DecodeColumns)(frame);
      },
      [&] {
        opened.reset();
        columns.reset();
      });
  const OpenedTable table = Taken(opened);
  // A number equal to the list's length is a table newly opened: with 0 and 1 known, 2 is added,
  // while 1 is already listed.
  if (table.table == opened_.size()) opened_.push_back(name);
  return AccessTable{
      .number = table.table, .columns = Taken(columns), .stated_rows = table.stated_rows};
}

std::vector<ReaderRow> AccessReader::RowsAfter(const AccessTable& table,
                                               const RowsRequest& request) {
  // A filter may pass over many records before the batch is full, so such a read can be stopped.
  return Rows(FrameKind::kAskRowsAfter, table.number, table.columns.size(), request,
              request.filter != 0 ? Stoppable::kYes : Stoppable::kNo);
}

std::vector<ReaderRow> AccessReader::RowsBefore(const AccessTable& table,
                                                const RowsRequest& request) {
  return Rows(FrameKind::kAskRowsBefore, table.number, table.columns.size(), request,
              request.filter != 0 ? Stoppable::kYes : Stoppable::kNo);
}

std::vector<ReaderRow> AccessReader::ViewRowsAfter(uint32_t view, size_t columns,
                                                   const RowsRequest& request) {
  return Rows(FrameKind::kAskViewRowsAfter, view, columns, request, Stoppable::kNo);
}

std::vector<ReaderRow> AccessReader::ViewRowsBefore(uint32_t view, size_t columns,
                                                    const RowsRequest& request) {
  return Rows(FrameKind::kAskViewRowsBefore, view, columns, request, Stoppable::kNo);
}

std::vector<ReaderRow> AccessReader::Rows(FrameKind kind, uint32_t number, size_t columns,
                                          const RowsRequest& request, Stoppable stoppable) {
  const bool of_view =
      kind == FrameKind::kAskViewRowsAfter || kind == FrameKind::kAskViewRowsBefore;
  std::vector<ReaderRow> rows;
  Ask(
      [&] {
        RowsRequest asked = request;
        asked.filter = ReaderFilter(request.filter);
        return AskRowsFrame(kind, of_view ? ReaderView(number) : number, asked);
      },
      [&](const Frame& frame) {
        if (frame.kind != FrameKind::kRow || rows.size() >= request.count) NotUnderstood();
        rows.push_back(DecodeRow(frame.payload, columns));
      },
      [&] { rows.clear(); }, stoppable);
  return rows;
}

int64_t AccessReader::Count(const AccessTable& table, uint32_t filter) {
  std::optional<int64_t> count;
  Ask([&] { return AskCountFrame(table.number, ReaderFilter(filter)); },
      TakeOne(FrameKind::kCount, count, DecodeCount), [&] { count.reset(); }, Stoppable::kYes);
  return Taken(count);
}

FindOutcome AccessReader::Find(const AccessTable& table, const FindInTable& find) {
  std::optional<FindOutcome> outcome;
  Ask(
      [&] {
        FindInTable asked = find;
        asked.filter = ReaderFilter(find.filter);
        return AskFindFrame(table.number, asked);
      },
      TakeOne(FrameKind::kFound, outcome, DecodeFound), [&] { outcome.reset(); }, Stoppable::kYes);
  return Taken(outcome);
}

ReshapedView AccessReader::Reshape(const ReshapeRequest& request) {
  std::optional<ReshapedView> made;
  Ask([&] { return AskReshapeFrame(request); }, TakeOne(FrameKind::kReshaped, made, DecodeReshaped),
      [&] { made.reset(); }, Stoppable::kYes);
  const ReshapedView view = Taken(made);
  // The caller's number comes from next_view_ and stays the same for the view's life; the reader's
  // own number is kept beside it, as a new reader may give another.
  views_.emplace(next_view_, KeptView{.request = request, .rows = view.rows, .number = view.view});
  return {.view = next_view_++, .rows = view.rows};
}

uint32_t AccessReader::ReaderView(uint32_t view) {
  const auto found = views_.find(view);
  if (found == views_.end()) {
    throw DataError("The Access engine asked for a view of the file it no longer holds.");
  }
  KeptView& kept = found->second;
  // A view that could not be computed again keeps failing with the same message.
  if (!kept.failure.empty()) throw DataError(kept.failure);
  if (kept.number) return *kept.number;
  std::optional<ReshapedView> made;
  try {
    // Asks the process directly: this runs while Ask builds a request, and its loop handles a
    // reader ended here.
    process_->Ask(AskReshapeFrame(kept.request),
                  TakeOne(FrameKind::kReshaped, made, DecodeReshaped), Stoppable::kYes);
  } catch (const DataError& error) {
    // A reader ended from outside is started again for the request, which computes the
    // view again in it.
    if (process_->ending() != ReaderProcess::Ending::kFromOutside) kept.failure = error.what();
    throw;
  }
  const ReshapedView remade = Taken(made);
  // A different row count shows that positions in the old view no longer fit, say 118 rows where
  // there were 120; the new view is then given back.
  if (remade.rows != kept.rows) {
    dropped_.push_back(remade.view);
    kept.failure = "The Access file " + Quoted(path_.string()) +
                   " changed while its reader was started again: the records as they were "
                   "sorted, filtered or counted are gone.";
    throw DataError(kept.failure);
  }
  kept.number = remade.view;
  return remade.view;
}

uint32_t AccessReader::ReaderFilter(uint32_t filter) {
  // Filters are view numbers plus one, leaving 0 for none: filter 3 is view 2, and if the reader
  // calls that view 7, it is sent 8.
  return filter == 0 ? 0 : ReaderView(filter - 1) + 1;
}

FindOutcome AccessReader::FindInView(uint32_t view, const FindInTable& find) {
  std::optional<FindOutcome> outcome;
  Ask([&] { return AskFindFrame(ReaderView(view), find, FrameKind::kAskViewFind); },
      TakeOne(FrameKind::kFound, outcome, DecodeFound), [&] { outcome.reset(); }, Stoppable::kYes);
  return Taken(outcome);
}

void AccessReader::DropView(uint32_t view) noexcept {
  const auto found = views_.find(view);
  if (found == views_.end()) return;
  // Copied before the erase destroys the entry. Without a number, the present reader has no such
  // view to drop.
  const std::optional<uint32_t> number = found->second.number;
  views_.erase(found);
  if (!number) return;
  try {
    dropped_.push_back(*number);
  } catch (const std::bad_alloc&) {
    // The view stays with the reader, which ends with the program.
  }
}

}  // namespace clientes
