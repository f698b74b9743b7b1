#include "platform/access/access_reader.h"

#include <string.h>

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
    : path_(path), limits_(limits) {
  Start();
}

void AccessReader::Start() {
  process_ = std::make_unique<ReaderProcess>(path_, limits_,
                                             [file = path_.string()](int requests, int answers) {
                                               ServeAccessFile(file, requests, answers);
                                             });
  // The tables get their numbers in the order they are opened.
  for (size_t number = 0; number < opened_.size(); ++number) {
    std::optional<OpenedTable> opened;
    process_->Ask(AskOpenFrame(opened_[number]), [&](const Frame& frame) {
      if (frame.kind == FrameKind::kOpened && !opened) opened = DecodeOpened(frame.payload);
    });
    if (!opened || opened->table != number) NotUnderstood();
  }
}

void AccessReader::Ask(const std::string& request,
                       const std::function<void(const Frame&)>& on_frame,
                       const std::function<void()>& restart) {
  if (process_->ending() == ReaderProcess::Ending::kStopped) Start();
  for (int ended = 0;;) {
    try {
      if (ended > 0) {
        restart();
        Start();
      }
      process_->Ask(request, on_frame);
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
  Ask(AskTablesFrame(), TakeOne(FrameKind::kTables, names, DecodeTables), [&] { names.reset(); });
  return Taken(names);
}

AccessTable AccessReader::Open(const std::string& name) {
  std::optional<OpenedTable> opened;
  std::optional<std::vector<ColumnInfo>> columns;
  Ask(
      AskOpenFrame(name),
      [&](const Frame& frame) {
        if (!opened) return TakeOne(FrameKind::kOpened, opened, DecodeOpened)(frame);
        TakeOne(FrameKind::kColumns, columns, DecodeColumns)(frame);
      },
      [&] {
        opened.reset();
        columns.reset();
      });
  const OpenedTable table = Taken(opened);
  if (table.table == opened_.size()) opened_.push_back(name);
  return AccessTable{
      .number = table.table, .columns = Taken(columns), .stated_rows = table.stated_rows};
}

std::vector<ReaderRow> AccessReader::RowsAfter(const AccessTable& table,
                                               const RowsRequest& request) {
  return Rows(FrameKind::kAskRowsAfter, table, request);
}

std::vector<ReaderRow> AccessReader::RowsBefore(const AccessTable& table,
                                                const RowsRequest& request) {
  return Rows(FrameKind::kAskRowsBefore, table, request);
}

std::vector<ReaderRow> AccessReader::Rows(FrameKind kind, const AccessTable& table,
                                          const RowsRequest& request) {
  std::vector<ReaderRow> rows;
  Ask(
      AskRowsFrame(kind, table.number, request),
      [&](const Frame& frame) {
        if (frame.kind != FrameKind::kRow || rows.size() >= request.count) NotUnderstood();
        rows.push_back(DecodeRow(frame.payload, table.columns.size()));
      },
      [&] { rows.clear(); });
  return rows;
}

int64_t AccessReader::Count(const AccessTable& table) {
  std::optional<int64_t> count;
  Ask(AskCountFrame(table.number), TakeOne(FrameKind::kCount, count, DecodeCount),
      [&] { count.reset(); });
  return Taken(count);
}

FindOutcome AccessReader::Find(const AccessTable& table, const FindInTable& find) {
  std::optional<FindOutcome> outcome;
  Ask(AskFindFrame(table.number, find), TakeOne(FrameKind::kFound, outcome, DecodeFound),
      [&] { outcome.reset(); });
  return Taken(outcome);
}

}  // namespace clientes
