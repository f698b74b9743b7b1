#include "platform/access/access_reader.h"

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
    : process_(path, limits, [file = path.string()](int requests, int answers) {
        ServeAccessFile(file, requests, answers);
      }) {}

std::vector<std::string> AccessReader::Tables() {
  std::optional<std::vector<std::string>> names;
  Ask(AskTablesFrame(), TakeOne(FrameKind::kTables, names, DecodeTables));
  return Taken(names);
}

AccessTable AccessReader::Open(const std::string& name) {
  std::optional<OpenedTable> opened;
  std::optional<std::vector<ColumnInfo>> columns;
  Ask(AskOpenFrame(name), [&](const Frame& frame) {
    if (!opened) return TakeOne(FrameKind::kOpened, opened, DecodeOpened)(frame);
    TakeOne(FrameKind::kColumns, columns, DecodeColumns)(frame);
  });
  const OpenedTable table = Taken(opened);
  return AccessTable{
      .number = table.table, .columns = Taken(columns), .stated_rows = table.stated_rows};
}

std::vector<ReaderRow> AccessReader::RowsAfter(const AccessTable& table,
                                               const RowsRequest& request) {
  return Rows(FrameKind::kAskRowsAfter, table.number, table.columns.size(), request,
              request.filter != 0 ? &stop_ : nullptr);
}

std::vector<ReaderRow> AccessReader::RowsBefore(const AccessTable& table,
                                                const RowsRequest& request) {
  return Rows(FrameKind::kAskRowsBefore, table.number, table.columns.size(), request,
              request.filter != 0 ? &stop_ : nullptr);
}

std::vector<ReaderRow> AccessReader::ViewRowsAfter(uint32_t view, size_t columns,
                                                   const RowsRequest& request) {
  return Rows(FrameKind::kAskViewRowsAfter, view, columns, request, nullptr);
}

std::vector<ReaderRow> AccessReader::ViewRowsBefore(uint32_t view, size_t columns,
                                                    const RowsRequest& request) {
  return Rows(FrameKind::kAskViewRowsBefore, view, columns, request, nullptr);
}

std::vector<ReaderRow> AccessReader::Rows(FrameKind kind, uint32_t number, size_t columns,
                                          const RowsRequest& request, StopCheck* stop) {
  std::vector<ReaderRow> rows;
  Ask(
      AskRowsFrame(kind, number, request),
      [&](const Frame& frame) {
        if (frame.kind != FrameKind::kRow || rows.size() >= request.count) NotUnderstood();
        rows.push_back(DecodeRow(frame.payload, columns));
      },
      stop);
  return rows;
}

int64_t AccessReader::Count(const AccessTable& table, uint32_t filter) {
  std::optional<int64_t> count;
  Ask(AskCountFrame(table.number, filter), TakeOne(FrameKind::kCount, count, DecodeCount), &stop_);
  return Taken(count);
}

FindOutcome AccessReader::Find(const AccessTable& table, const FindInTable& find) {
  std::optional<FindOutcome> outcome;
  Ask(AskFindFrame(table.number, find), TakeOne(FrameKind::kFound, outcome, DecodeFound), &stop_);
  return Taken(outcome);
}

ReshapedView AccessReader::Reshape(const ReshapeRequest& request) {
  std::optional<ReshapedView> view;
  Ask(AskReshapeFrame(request), TakeOne(FrameKind::kReshaped, view, DecodeReshaped), &stop_);
  return Taken(view);
}

FindOutcome AccessReader::FindInView(uint32_t view, const FindInTable& find) {
  std::optional<FindOutcome> outcome;
  Ask(AskFindFrame(view, find, FrameKind::kAskViewFind),
      TakeOne(FrameKind::kFound, outcome, DecodeFound), &stop_);
  return Taken(outcome);
}

void AccessReader::DropView(uint32_t view) noexcept {
  try {
    dropped_.push_back(view);
  } catch (const std::bad_alloc&) {
    // The view stays with the reader, which ends with the program.
  }
}

void AccessReader::Ask(const std::string& request,
                       const std::function<void(const Frame&)>& on_frame, StopCheck* stop) {
  // The views dropped since the last request go first: nothing may fail where they are
  // dropped (a result set's end).
  while (!dropped_.empty()) {
    const uint32_t view = dropped_.back();
    dropped_.pop_back();
    process_.Ask(AskDropViewFrame(view), [](const Frame&) { NotUnderstood(); });
  }
  process_.Ask(request, on_frame, stop);
}

}  // namespace clientes
