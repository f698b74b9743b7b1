#include "tabla/table_view.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "automation/tole_auto.h"
#include "browse/tbcolumn.h"
#include "browse/tbrowse.h"
#include "console/colour_spec.h"
#include "console/console.h"
#include "core/object.h"
#include "core/process_state.h"
#include "core/program_text.h"
#include "core/trace.h"
#include "core/value_text.h"
#include "errors/error_object.h"
#include "errors/guarded.h"
#include "platform/data/wait_watch.h"
#include "record_browse/key_movement.h"
#include "record_browse/recordset_source.h"
#include "tabla/column_widths.h"
#include "tabla/csv_save.h"
#include "tabla/field_display.h"
#include "tabla/frequency_sheet.h"
#include "tabla/help_screen.h"
#include "tabla/key_table.h"
#include "tabla/pending_moves.h"
#include "tabla/recordset_browse.h"
#include "tabla/screen_lines.h"
#include "tabla/status_line.h"
#include "tabla/table_fault.h"
#include "tabla/table_shape.h"
#include "tabla/waiting.h"

namespace clientes::tabla {
namespace {

// The most of a long value the value box reads.
constexpr int32_t kBoxCharacters = 64 * 1024;
// At 16 bytes a line this gives at most 256 lines of hex digits.
constexpr int32_t kBoxBytes = 4 * 1024;
constexpr int kHexPerLine = 16;

// The colours of a mark in a cell (a null), normal and highlighted: dim.
constexpr std::string_view kMarkColours = "N+/N,N+/W";

// How long the user is idle before the records of a sort or a filter are counted.
constexpr double kIdleSeconds = 0.3;

struct FieldInfo {
  std::string name;
  int type = 0;        // as declared: a field of no declared type is "any type" whatever it holds
  int width_type = 0;  // the type its width comes from: for one of none, its first value's
  int64_t defined_size = 0;
};

// The record set's fields, as the table's columns.
std::vector<FieldInfo> FieldsOf(const Value& recordset) {
  std::vector<FieldInfo> fields;
  const Value count = Send(Send(recordset, "FIELDS"), "COUNT");
  for (int64_t k = 0; count.IsNumber() && k < count.Int(); ++k) {
    const Value field = Send(recordset, "FIELDS", {Value::Integer(k)});
    const Value name = Send(field, "NAME");
    const Value declared = Send(field, "DECLAREDTYPE");
    const Value type = Send(field, "TYPE");
    const Value size = Send(field, "DEFINEDSIZE");
    fields.push_back({name.IsString() ? name.Str() : "",
                      declared.IsNumber() ? static_cast<int>(declared.Int()) : ado::kVariant,
                      type.IsNumber() ? static_cast<int>(type.Int()) : ado::kVariant,
                      size.IsNumber() ? size.Int() : 0});
  }
  return fields;
}

// `text` between two `quote` characters, each one inside it doubled.
std::string Quoted(std::string_view text, char quote) {
  std::string quoted(1, quote);
  for (char c : text) {
    quoted += c;
    // For example O'Neil between apostrophes becomes 'O''Neil'.
    if (c == quote) quoted += c;
  }
  return quoted + quote;
}

// The searches typed in this run, for the find prompt's Up and Down.
struct SearchHistory {
  std::vector<std::string> searches;
};

class TableView {
 public:
  TableView(const Value& connection, const std::string& table, std::optional<int64_t> count)
      : table_(table), count_(count) {
    recordset_ = ReadOnlyRecordset(connection, WholeTableQueryOf(table));
    empty_ = IsEmptyRecordset(recordset_);
    if (!empty_) Send(recordset_, "MOVEFIRST");
    if (empty_) count_ = 0;
    fields_ = FieldsOf(recordset_);
    std::vector<std::string> names;
    for (const FieldInfo& field : fields_) names.push_back(field.name);
    shape_ = std::make_unique<TableShape>(recordset_, std::move(names));
    const size_t count_of_fields = fields_.size();
    hidden_.assign(count_of_fields, false);
    full_.assign(count_of_fields, false);
    for (const FieldInfo& info : fields_) {
      allowed_.push_back(ColumnWidth(info.width_type, info.defined_size, info.name));
    }
    // The records the screen shows first set the widths: the data rows lie between the
    // heading and its separator and the status line.
    std::vector<int> all(count_of_fields);
    for (size_t k = 0; k < count_of_fields; ++k) all[k] = static_cast<int>(k);
    const std::vector<int> widest =
        WidestValues(all, 0, MaxRow() - 2, [this](size_t field, const Value& value) {
          return WantedWidth(value, fields_[field].type, allowed_[field]);
        });
    for (size_t k = 0; k < count_of_fields; ++k) {
      plain_widths_.push_back(PlainWidth(HeadingLength(k), widest[k]));
    }
    widths_ = plain_widths_;
    grown_ = plain_widths_;
    for (size_t k = 0; k < count_of_fields; ++k) {
      columns_.push_back(FieldColumn("TABLA", FittedText(fields_[k].name, widths_[k]), At(),
                                     static_cast<int>(k),
                                     [this, k](const Value& v) { return Cell(k, v); }));
    }
    if (count_of_fields > 0) frozen_ = {0};
    order_ = ColumnOrder();
    browse_ = MakeBrowse();
  }

  // Until Esc or q. A fault of a turn is shown and the table goes back to the record it was
  // on; kNotOpened when the table never came on the screen, kBack when it cannot be shown
  // any more.
  Leave Run() {
    CommandReader reader(Screen::kTable);
    bool shown = false;
    for (;;) {
      const Activity reading("Reading " + table_);
      if (const std::optional<Fault> fault = Attempt([&] { Stabilise(); })) {
        if (shown && Recover(*fault, WaitStopped())) continue;
        if (!shown && !WaitStopped()) {
          ShowFault("The table " + table_ + " cannot be shown", *fault,
                    "Esc closes this box; choose another table, or q to end.");
        }
        return shown ? Leave::kBack : Leave::kNotOpened;
      }
      shown = true;
      if (count_wanted_) {
        // The records of a sort or a filter are counted while the user does nothing.
        const int key = Inkey(kIdleSeconds, kMaskAll);
        if (key == 0) {
          CountWhileIdle();
          continue;
        }
        PutBackEvent({.code = key, .row = MRow(), .col = MCol()});
      }
      const CommandReader::Read read = reader.Next([this](std::string_view prefix) {
        message_ = std::string(prefix) + "...";
        DrawStatus();
      });
      ClearMessage();
      if (read.key == 0) return Leave::kEnd;  // no key can come any more
      if (read.command == Command::kBack) return Leave::kBack;
      if (read.command == Command::kEnd) return Leave::kEnd;
      const Activity doing(ActivityOf(read.command));
      // Movement keys waiting behind this one move once, by their sum.
      PendingMove move;
      if (StartsASum(read.command) && !empty_) move = TakeWaitingMoves(read.command);
      if (const std::optional<Fault> fault = Attempt([&] {
            if (move.keys > 1) return MoveBy(move);
            Do(read.command, read.key);
          })) {
        if (!Recover(*fault, WaitStopped())) return Leave::kBack;
      }
      if (end_) return Leave::kEnd;
    }
  }

 private:
  // What a command does, for the message of a long wait.
  std::string ActivityOf(Command command) const {
    switch (command) {
      case Command::kLast:
        return "Going to the last record of " + table_ + ", counting them";
      case Command::kSortAscending:
      case Command::kSortDescending:
      case Command::kClearSort:
        return "Sorting " + table_;
      case Command::kFilterHolding:
      case Command::kFilterEqual:
      case Command::kFilterWhere:
      case Command::kRemoveFilter:
        return "Filtering " + table_;
      case Command::kFrequencies:
        return "Counting the values of " + table_;
      case Command::kSave:
        return "Saving " + table_;
      default:
        return "Reading " + table_;
    }
  }

  void Do(Command command, int key) {
    if (const char* movement = BrowseMovementOf(command)) {
      // The last record's number is the count the move makes.
      if (command == Command::kLast) count_after_stable_ = true;
      return Move(movement);
    }
    switch (command) {
      case Command::kFieldsLeft:
        return ScreenOfColumns(false);
      case Command::kFieldsRight:
        return ScreenOfColumns(true);
      case Command::kWheelUp:
      case Command::kWheelDown:
        for (int k = 0; k < kWheelRecords; ++k) Move(command == Command::kWheelUp ? "UP" : "DOWN");
        return;
      case Command::kClick:
        return Click(MRow(), MCol());
      case Command::kOpen:
        if (key == kDoubleClick) Click(MRow(), MCol());
        return ShowValue();
      case Command::kFind:
        return AskAndFind();
      case Command::kFindNext:
        return Find(1);
      case Command::kFindPrevious:
        return Find(-1);
      case Command::kToggleWidth:
        return ToggleWidth();
      case Command::kHide:
        return HideCurrent();
      case Command::kShowAll:
        return ShowAll();
      case Command::kFreeze:
        return ToggleFreeze();
      case Command::kSortAscending:
      case Command::kSortDescending:
        return SortByCurrent(command == Command::kSortDescending);
      case Command::kClearSort:
        return Reshaped(shape_->ClearSort(&message_));
      case Command::kFilterHolding:
        return AskAndFilter();
      case Command::kFilterEqual:
        return FilterEqualToCurrent();
      case Command::kFilterWhere:
        return AskAndFilterWhere();
      case Command::kRemoveFilter:
        return Reshaped(shape_->RemoveFilter(&message_));
      case Command::kFrequencies:
        return ShowFrequencies();
      case Command::kSave:
        return SaveAsCsv();
      case Command::kHelp:
        return ShowHelp(Screen::kTable);
      default:
        TerminalCommand(command);
        return;
    }
  }

  // The record set as the browse and its columns find it: none while it has no records (a
  // filter may leave none, and another bring them back).
  RecordsetAt At() {
    return [this]() -> const Value* { return empty_ ? nullptr : &recordset_; };
  }

  void Move(const char* movement) { Navigate(Value::MakeObject(browse_), movement); }

  // The message of the last key goes with the next one, and the rows it covered come back.
  void ClearMessage() {
    message_.clear();
    if (message_over_rows_) browse_->Invalidate();
  }

  // `browse`'s colour pairs gain the dim ones of marks; a column's colour block gives them to
  // a cell that shows a mark.
  static Value MarkColours(TBrowse& browse) {
    const int pairs = static_cast<int>(Color2Array(Value(), browse.colorSpec()).size());
    browse.SetColorSpec(Value::String(browse.colorSpec() + "," + std::string(kMarkColours)));
    const Value marks = Value::MakeArray({Value::Integer(pairs + 1), Value::Integer(pairs + 2)});
    const Value plain = Value::MakeArray({Value::Integer(1), Value::Integer(2)});
    return MakeBlock("TABLA", [marks, plain](std::span<Value> args) {
      return !args.empty() && IsMark(args[0]) ? marks : plain;
    });
  }

  // The browse of the columns in ColumnOrder at their widths, the frozen ones frozen.
  std::shared_ptr<TBrowse> MakeBrowse() {
    std::shared_ptr<TBrowse> browse = RecordsetBrowse(0, At());
    const Value mark_colours = MarkColours(*browse);
    for (int k : order_) {
      SetColumnWidth(k);
      TBColumn& column = static_cast<TBColumn&>(*columns_[static_cast<size_t>(k)].Obj());
      column.ColorBlock(mark_colours);
      browse->AddColumn(columns_[static_cast<size_t>(k)]);
    }
    browse->SetFreeze(static_cast<int>(frozen_.size()));
    layout_stale_ = false;
    return browse;
  }

  // Brings the browse to the screen's size and the columns to their widths, and paints it,
  // with what follows a stabilisation; then the current record is marked, to come back to
  // after a fault.
  void Stabilise() {
    for (;;) {
      if (layout_stale_ || browse_->nBottom() != MaxRow() - 1 || browse_->nRight() != MaxCol()) {
        Relayout();
      }
      browse_->ForceStable();
      if (!GrowColumns()) break;
    }
    AfterStable();
    if (!empty_) {
      mark_ = Send(recordset_, "BOOKMARK");
      mark_row_ = browse_->rowPos();
    }
  }

  // The window fills the screen above the status line; every column takes its width again.
  // The current record keeps its row (or the last one, when the window lost that row).
  void Relayout() {
    layout_stale_ = false;
    browse_->SetBottom(MaxRow() - 1);
    browse_->SetRight(MaxCol());
    for (int k : order_) SetColumnWidth(k);
    browse_->Configure();
    browse_->SetFreeze(static_cast<int>(frozen_.size()));
  }

  // The column of `field` takes its width, and its heading as much of the name as fits.
  void SetColumnWidth(int field) {
    const size_t k = static_cast<size_t>(field);
    TBColumn& column = static_cast<TBColumn&>(*columns_[k].Obj());
    column.Width(Value::Integer(widths_[k]));
    column.Heading(Value::String(FittedText(fields_[k].name, widths_[k])));
  }

  // What a field's column gives the browse for a value. A value wider than any its column
  // showed before notes the width it wants (column_widths.h), so that a column is as wide as
  // the widest value it has shown: a number never shows as asterisks, nor a text cut, where
  // its field allows the width without asking.
  Value Cell(size_t field, const Value& value) {
    grown_[field] =
        std::max(grown_[field], WantedWidth(value, fields_[field].type, allowed_[field]));
    return CellValue(value, fields_[field].type, widths_[field]);
  }

  // Widens the columns whose values needed more room; true when one was.
  bool GrowColumns() {
    bool grown = false;
    for (size_t k = 0; k < fields_.size(); ++k) {
      if (grown_[k] <= plain_widths_[k]) continue;
      plain_widths_[k] = grown_[k];
      if (widths_[k] < grown_[k]) {
        widths_[k] = grown_[k];
        grown = true;
      }
    }
    layout_stale_ = layout_stale_ || grown;
    return grown;
  }

  // The cells the field's name takes as its heading shows it whole.
  int HeadingLength(size_t field) const {
    return NeededWidth(Value::String(fields_[field].name), ado::kVarWChar);
  }

  // The widest `measure` of each of `fields` among `rows` records from the one `back`
  // records above the current one on; the record set is back on the current record
  // afterwards.
  std::vector<int> WidestValues(const std::vector<int>& fields, int64_t back, int rows,
                                const std::function<int(size_t, const Value&)>& measure) {
    std::vector<int> widest(fields.size(), 0);
    if (empty_) return widest;
    const int64_t position = Position(recordset_);
    if (back > 0) {
      Send(recordset_, "MOVE", {Value::Integer(-back)});
      if (IsTrue(Send(recordset_, "BOF"))) Send(recordset_, "MOVEFIRST");
    }
    for (int r = 0; r < rows && !IsTrue(Send(recordset_, "EOF")); ++r) {
      for (size_t i = 0; i < fields.size(); ++i) {
        const auto field = static_cast<size_t>(fields[i]);
        widest[i] = std::max(widest[i], measure(field, FieldValue(recordset_, fields[i])));
      }
      Send(recordset_, "MOVENEXT");
    }
    Send(recordset_, "_ABSOLUTEPOSITION", {Value::Integer(position)});
    return widest;
  }

  // The browse's columns in order: the frozen fields in the order they were frozen, then
  // every other field shown, in the table's order.
  std::vector<int> ColumnOrder() const {
    std::vector<int> order = frozen_;
    for (size_t k = 0; k < fields_.size(); ++k) {
      const int field = static_cast<int>(k);
      if (!hidden_[k] && std::find(frozen_.begin(), frozen_.end(), field) == frozen_.end()) {
        order.push_back(field);
      }
    }
    return order;
  }

  // Gives the browse the columns of ColumnOrder, by the fewest insertions and deletions,
  // with `current` (a field shown) the current column.
  void ApplyColumns(int current) {
    const std::vector<int> order = ColumnOrder();
    const auto field_at = [&](int position) {
      const Value column = browse_->GetColumn(position);
      for (size_t k = 0; k < columns_.size(); ++k) {
        if (columns_[k].Obj() == column.Obj()) return static_cast<int>(k);
      }
      return -1;
    };
    DispBegin();
    for (size_t i = 0; i < order.size(); ++i) {
      const int position = static_cast<int>(i) + 1;
      while (position <= browse_->ColCount() && field_at(position) != order[i] &&
             std::find(order.begin() + static_cast<std::ptrdiff_t>(i), order.end(),
                       field_at(position)) == order.end()) {
        browse_->DelColumn(position);
      }
      if (position > browse_->ColCount() || field_at(position) != order[i]) {
        SetColumnWidth(order[i]);
        browse_->InsColumn(position, columns_[static_cast<size_t>(order[i])]);
      }
    }
    while (browse_->ColCount() > static_cast<int>(order.size())) {
      browse_->DelColumn(browse_->ColCount());
    }
    order_ = order;
    browse_->SetFreeze(static_cast<int>(frozen_.size()));
    browse_->ForceStable();  // takes the column position a deletion kept
    const auto at = std::find(order_.begin(), order_.end(), current);
    browse_->SetColPos(Value::Integer(at - order_.begin() + 1));
    DispEnd();
    if (browse_->freeze() < static_cast<int>(frozen_.size())) {
      message_ = "the frozen columns do not fit the screen";
    }
  }

  std::optional<int> CurrentFieldIndex() const {
    const int column = browse_->colPos();
    if (column < 1 || column > static_cast<int>(order_.size())) return std::nullopt;
    return order_[static_cast<size_t>(column - 1)];
  }

  const FieldInfo* CurrentField() const {
    const std::optional<int> field = CurrentFieldIndex();
    return field ? &fields_[static_cast<size_t>(*field)] : nullptr;
  }

  // _: the current column as wide as its values on screen, or back to its width.
  void ToggleWidth() {
    const std::optional<int> field = CurrentFieldIndex();
    if (!field) return;
    const size_t k = static_cast<size_t>(*field);
    if (full_[k]) {
      full_[k] = false;
      widths_[k] = plain_widths_[k];
    } else {
      const FieldInfo& info = fields_[k];
      const int widest = WidestValues(
          {*field}, browse_->rowPos() - 1, browse_->rowCount,
          [&info](size_t, const Value& value) { return NeededWidth(value, info.type); })[0];
      const int full = FullWidth(HeadingLength(k), widest,
                                 TypeWidth(info.width_type, info.defined_size), MaxCol() + 1);
      if (full <= widths_[k]) {
        message_ = "the column shows its values on screen whole";
        return;
      }
      full_[k] = true;
      widths_[k] = full;
    }
    layout_stale_ = true;
  }

  // -: the current column leaves the screen; the next one on the right (else on the left)
  // becomes current.
  void HideCurrent() {
    const std::optional<int> field = CurrentFieldIndex();
    if (!field) return;
    if (order_.size() <= 1) {
      message_ = "the last column shown stays";
      return;
    }
    const size_t column = static_cast<size_t>(browse_->colPos() - 1);
    const int next = column + 1 < order_.size() ? order_[column + 1] : order_[column - 1];
    hidden_[static_cast<size_t>(*field)] = true;
    std::erase(frozen_, *field);
    ApplyColumns(next);
  }

  // gv: every hidden column comes back, in its place.
  void ShowAll() {
    const std::optional<int> field = CurrentFieldIndex();
    if (!field || std::find(hidden_.begin(), hidden_.end(), true) == hidden_.end()) return;
    hidden_.assign(fields_.size(), false);
    ApplyColumns(*field);
  }

  // !: the current column joins the frozen ones at the left, after those frozen before it;
  // a frozen one goes back to its place among the others.
  void ToggleFreeze() {
    const std::optional<int> field = CurrentFieldIndex();
    if (!field) return;
    const auto frozen = std::find(frozen_.begin(), frozen_.end(), *field);
    if (frozen != frozen_.end()) {
      frozen_.erase(frozen);
    } else {
      frozen_.push_back(*field);
    }
    ApplyColumns(*field);
  }

  // After a fault: the record set back on the record marked last (by its key), the browse
  // made anew around it, and the fault shown over it, or, when the user stopped a wait, a
  // word on the status line. False when even that fails.
  bool Recover(const Fault& fault, bool stopped) {
    count_after_stable_ = false;  // what the failed key asked for is not done
    const std::optional<Fault> again = Attempt([&] {
      ReturnToMark();
      ShowAround(mark_row_);
      Stabilise();
    });
    if (again) {
      ShowFault("The table " + table_ + " cannot be shown any more", *again,
                "Esc closes this box and goes back to the list.");
      return false;
    }
    if (stopped) {
      message_ = "Stopped; the table is as it was";
      DrawStatus();
      return true;
    }
    ShowFault("The table " + table_, fault,
              "The table stays at the record you were on. Esc closes this box.");
    return true;
  }

  // The movement of `command` and the movement keys waiting behind it, added up; the first
  // other key waiting is left for the next read.
  PendingMove TakeWaitingMoves(Command command) {
    const int rows = std::max(browse_->rowCount, 1);
    PendingMove move = AddUp({.records = 0, .row = browse_->rowPos(), .keys = 0}, command, rows);
    for (;;) {
      const int next = Inkey(-1, kMaskAll);  // what is waiting, without waiting for more
      if (next == 0) break;
      const Command then = CommandOf(Screen::kTable, Key{next});
      if (!AddsUp(then)) {
        PutBackEvent({.code = next, .row = MRow(), .col = MCol()});
        break;
      }
      move = AddUp(move, then, rows);
    }
    return move;
  }

  // Several keys' moves as one: a single move of the record set, the browse made anew with
  // the record it reaches on the row the keys lead to.
  void MoveBy(const PendingMove& move) {
    RecordsetSkip(recordset_, Value::Integer(move.records));
    ShowAround(move.row);
  }

  // The record marked last, or the first when another program has deleted it.
  void ReturnToMark() {
    if (empty_ || mark_.IsNil()) return;
    if (Attempt([&] { Send(recordset_, "_BOOKMARK", {mark_}); })) Send(recordset_, "MOVEFIRST");
  }

  // The record set's record current on screen row `row` of a browse made anew, with the
  // records before it above; a record near the end moves down so that the records before it
  // fill the screen, as Ctrl+End shows the last one.
  void ShowAround(int row) {
    const int rows = std::max(browse_->rowCount, 1);
    const int column = browse_->colPos();
    row = std::clamp(row, 1, rows);
    if (!empty_) {
      const auto after = static_cast<int>(RecordsetSkip(recordset_, Value::Integer(rows - row)));
      row = std::max(row, rows - after);
      RecordsetSkip(recordset_, Value::Integer(-after));
      row = 1 - static_cast<int>(RecordsetSkip(recordset_, Value::Integer(-(row - 1))));
    }
    browse_ = MakeBrowse();
    browse_->ForceStable();
    if (row > 1) browse_->SetRowPos(Value::Integer(row));
    if (column > 1) browse_->SetColPos(Value::Integer(column));
  }

  // After each stabilisation: the hit flags are cleared, the count noted once it is known,
  // and the status line drawn.
  // Once the record set has counted (Ctrl+End), it is asked each time: the number it keeps
  // costs nothing, and after another program changed the file it counts again, the current
  // record's number with it.
  void AfterStable() {
    if (browse_->HitBottom() && !empty_ && !counted_) count_ = Position(recordset_);
    browse_->SetHitBottom(false);
    browse_->SetHitTop(false);
    counted_ = counted_ || count_after_stable_;
    count_after_stable_ = false;
    if (counted_ && !empty_) {
      const Value count = Send(recordset_, "RECORDCOUNT");
      if (count.IsNumber()) count_ = count.Int();
    }
    DrawStatus();
    browse_->Hilite();  // the cursor back on the current cell
  }

  // After a sort or a filter: the records start again at the first and are counted when the
  // user is idle.
  void Reshaped(bool changed) {
    if (!changed) return;
    empty_ = IsEmptyRecordset(recordset_);
    count_.reset();
    counted_ = false;
    count_wanted_ = !empty_;
    if (empty_) count_ = 0;
    if (!empty_) Send(recordset_, "MOVEFIRST");
    // The bookmarks of the records before name none of these.
    mark_ = Value();
    mark_row_ = 1;
    const int column = browse_->colPos();
    browse_ = MakeBrowse();
    if (column > 1) browse_->SetColPos(Value::Integer(column));
  }

  void SortByCurrent(bool descending) {
    const std::optional<int> field = CurrentFieldIndex();
    if (!field) return;
    ShowLine(MaxRow(), " Sorting... (Esc stops)");
    Reshaped(shape_->Sort(static_cast<size_t>(*field), descending, &message_));
  }

  void AskAndFilter() {
    const std::optional<int> index = CurrentFieldIndex();
    if (!index || empty_) return;
    const FieldInfo& field = fields_[static_cast<size_t>(*index)];
    const std::optional<std::string> text =
        ReadLine(MaxRow(), " Keep the records whose " + field.name + " holds: ",
                 &ProcessWide<SearchHistory>().searches, [this] { Stabilise(); });
    if (!text || text->empty()) return;
    ShowLine(MaxRow(), " Filtering... (Esc stops)");
    Reshaped(shape_->FilterHolding(static_cast<size_t>(*index), *text, &message_));
  }

  void FilterEqualToCurrent() {
    const std::optional<int> field = CurrentFieldIndex();
    if (!field || empty_) return;
    ShowLine(MaxRow(), " Filtering... (Esc stops)");
    Reshaped(shape_->FilterEqual(static_cast<size_t>(*field), Value(), &message_));
  }

  void AskAndFilterWhere() {
    const std::optional<std::string> condition =
        ReadLine(MaxRow(), " Keep the records where (SQL): ", nullptr, [this] { Stabilise(); });
    if (!condition || condition->empty()) return;
    ShowLine(MaxRow(), " Filtering... (Esc stops)");
    Reshaped(shape_->FilterWhere(*condition, &message_));
  }

  // The records counted while the user is idle; any key stops it and is then read.
  void CountWhileIdle() {
    count_wanted_ = false;
    bool stopped = false;
    // Any key stops it, not Esc alone: the wait watch for the time it counts.
    const WaitWatchScope any_key([&stopped](WaitReason, std::chrono::milliseconds) noexcept {
      stopped = stopped || AnyKeyPressed();
      return !stopped;
    });
    bool failed = false;
    const Value count = Guarded([&] { return Send(recordset_, "RECORDCOUNT"); },
                                [&](const ErrorRef&) {
                                  failed = true;
                                  return Value();
                                });
    if (stopped) {
      count_wanted_ = true;  // again when the user is idle again
    } else if (!failed && count.IsNumber()) {
      count_ = count.Int();
      counted_ = true;
    }
  }

  // F: the current field's values counted, in a sheet of their own; Enter there keeps the
  // records of the value chosen.
  void ShowFrequencies() {
    const FieldInfo* field = CurrentField();
    if (field == nullptr) return;
    const auto column = static_cast<size_t>(*CurrentFieldIndex());
    ShowLine(MaxRow(), " Counting the values of " + field->name + "... (Esc stops)");
    const Value groups = shape_->Frequencies(column, &message_);
    if (groups.IsNil()) return;
    if (!count_) {
      const Value count = Send(recordset_, "RECORDCOUNT");
      if (count.IsNumber()) count_ = count.Int();
    }
    const SheetLeave leave = BrowseFrequencies(groups, table_, field->name, field->type,
                                               field->defined_size, count_.value_or(0));
    browse_->Invalidate();
    if (leave == SheetLeave::kEnd) end_ = true;
    if (leave == SheetLeave::kKeepValue) {
      ShowLine(MaxRow(), " Filtering... (Esc stops)");
      Reshaped(shape_->FilterEqual(column, groups, &message_));
    }
  }

  void SaveAsCsv() {
    if (fields_.empty()) return;
    // The columns shown, in the order shown; the hidden ones stay out.
    message_ = SaveShownAsCsv(recordset_, order_);
  }

  // The status line, and a message too long for it on the rows above (over the bottom rows
  // of the table until the next key).
  void DrawStatus() {
    Status status{.table = table_, .place = "no records", .field = "", .message = message_};
    if (!empty_) {
      status.place = "record " + std::to_string(Position(recordset_));
      if (count_) status.place += " of " + std::to_string(*count_);
    }
    if (const FieldInfo* field = CurrentField()) {
      status.field = field->name + ": " + TypeName(field->type, field->defined_size);
    }
    if (const std::string shape = shape_->StatusText(); !shape.empty()) {
      status.place += "  \xE2\x94\x82 " + shape;
    }
    const std::vector<std::string> lines = StatusLines(status, MaxCol() + 1);
    for (size_t i = 0; i < lines.size(); ++i) {
      ShowLine(MaxRow() - static_cast<int>(lines.size() - 1 - i), lines[i]);
    }
    message_over_rows_ = lines.size() > 1;
  }

  // Ctrl+Right: the columns after those on screen come into it, as many as fit, the first
  // of them current; Ctrl+Left: those before them, the first of them current.
  void ScreenOfColumns(bool right) {
    const int columns = browse_->ColCount();
    const int frozen = browse_->freeze();
    const int left = std::max(browse_->leftVisible, frozen + 1), last = browse_->rightVisible;
    if (right ? last >= columns : left <= frozen + 1) return Move(right ? "PANEND" : "PANHOME");
    const auto width = [&](int column) { return browse_->ColWidth(column).value_or(0); };
    // The room beside the frozen columns; each column takes a separator with it.
    int room = MaxCol() + 1;
    for (int i = 1; i <= frozen; ++i) room -= width(i) + kSeparatorWidth;
    const int step = right ? 1 : -1;
    int edge = right ? last + 1 : left - 1;
    for (int used = width(edge);;) {
      const int next = edge + step;
      if (next <= frozen || next > columns || used + kSeparatorWidth + width(next) > room) break;
      used += kSeparatorWidth + width(next);
      edge = next;
    }
    browse_->SetColPos(Value::Integer(edge));
    if (right) browse_->SetColPos(Value::Integer(last + 1));
  }

  void Click(int row, int col) {
    const int data_row = DataRowAt(*browse_, row);
    if (data_row == 0) return;
    std::vector<int> shown;
    for (int i = 1; i <= browse_->freeze(); ++i) shown.push_back(i);
    for (int i = std::max(browse_->leftVisible, browse_->freeze() + 1); i <= browse_->rightVisible;
         ++i) {
      shown.push_back(i);
    }
    size_t k = 0;
    while (k < browse_->aColumnsSep.size() && browse_->aColumnsSep[k] < col) ++k;
    if (k >= shown.size()) return;
    MoveToRow(*browse_, data_row);
    browse_->SetColPos(Value::Integer(shown[k]));
  }

  void AskAndFind() {
    const FieldInfo* field = CurrentField();
    if (field == nullptr || empty_) return;
    const std::optional<std::string> text =
        ReadLine(MaxRow(), " Find in " + field->name + ": ", &ProcessWide<SearchHistory>().searches,
                 [this] { Stabilise(); });
    if (!text || text->empty()) return;
    search_ = *text;
    Find(1);
  }

  // From the record after the current one (before it, backward) through the engine; when no
  // record holds the text the record set goes back to the current record, by its key. A
  // record found stays on the current row, or lower near the end, so the screen is full.
  // `forward` is 1, or -1 for backward.
  void Find(int forward) {
    const FieldInfo* field = CurrentField();
    if (field == nullptr || empty_ || search_.empty()) return;
    // The field's name in brackets holds any character, a "]" doubled.
    std::string name = "[";
    for (char c : field->name) name += c == ']' ? "]]" : std::string(1, c);
    name += "]";
    const Value mark = Send(recordset_, "BOOKMARK");
    const int row = browse_->rowPos();
    const std::string looking = "Looking for \"" + search_ + "\" in " + field->name;
    ShowLine(MaxRow(), " " + looking + "...");
    const Activity activity(looking);
    Send(recordset_, "FIND",
         {Value::String(name + " LIKE " + Quoted("*" + search_ + "*", '\'')), Value::Integer(1),
          Value::Integer(forward)});
    if (IsTrue(Send(recordset_, "EOF")) || IsTrue(Send(recordset_, "BOF"))) {
      Send(recordset_, "_BOOKMARK", {mark});
      message_ = "\"" + search_ + "\" not found " + (forward > 0 ? "below" : "above");
      return;
    }
    ShowAround(row);
  }

  void ShowValue() {
    const std::optional<int> index = CurrentFieldIndex();
    if (!index || empty_) return;
    const FieldInfo& field = fields_[static_cast<size_t>(*index)];
    const Value object = Send(recordset_, "FIELDS", {Value::Integer(*index)});
    const Value size = Send(object, "ACTUALSIZE");
    const int64_t length = size.IsNumber() ? size.Int() : 0;
    const std::string title = field.name + " (" + TypeName(field.type, field.defined_size) + ")";
    const Value value = Send(object, "VALUE");
    // An empty value has nothing to read beyond what the cell holds.
    const auto chunk_of = [&](int64_t most) {
      if (length <= 0) return std::string();
      const Value chunk = Send(object, "GETCHUNK", {Value::Integer(std::min(length, most))});
      return chunk.IsString() ? chunk.Str() : std::string();
    };
    if (value.IsString() && value.ElementTag() != 0) {
      const std::string bytes = chunk_of(kBoxBytes);
      std::vector<std::string> lines;
      lines.push_back(ByteCountText(length) +
                      (length == 0 ? ""
                       : static_cast<int64_t>(bytes.size()) < length
                           ? ", the first " + std::to_string(bytes.size()) + ":"
                           : ":"));
      for (size_t at = 0; at < bytes.size(); at += kHexPerLine) {
        std::string line = PadL(std::to_string(at), 6) + " ";
        const std::string_view part = std::string_view(bytes).substr(at, kHexPerLine);
        for (size_t k = 0; k < part.size(); ++k) line += " " + HexDigits(part.substr(k, 1));
        lines.push_back(line);
      }
      return ShowTextBox(title, lines);
    }
    std::string text;
    std::string note;
    if (value.IsString()) {
      text = WithVisibleControls(chunk_of(kBoxCharacters));
      if (length > kBoxCharacters) {
        note = "(the first " + std::to_string(kBoxCharacters) + " of " + std::to_string(length) +
               " characters)";
      }
    } else {
      text = WholeValueText(value, field.type);
    }
    ShowTextBox(
        title,
        [&](int width) {
          std::vector<std::string> lines = WrapText(text, width);
          if (!note.empty()) lines.push_back(note);
          return lines;
        },
        value.IsNil() ? kBoxMarkColour : kBoxColour);
  }

  static constexpr int kWheelRecords = 3;
  static constexpr int kSeparatorWidth = 1;  // the browse's column separator

  std::string table_;
  std::optional<int64_t> count_;
  Value recordset_;
  bool empty_ = false;
  std::vector<FieldInfo> fields_;
  // By field: its column, the widest it takes without asking (ColumnWidth), its width now,
  // its width without asking (grown for wider values), the width its values shown want,
  // whether it is at its full width, whether it is hidden.
  std::vector<Value> columns_;
  std::vector<int> allowed_;
  std::vector<int> widths_;
  std::vector<int> plain_widths_;
  std::vector<int> grown_;
  std::vector<bool> full_;
  std::vector<bool> hidden_;
  std::vector<int> frozen_;  // in the order they were frozen
  std::vector<int> order_;   // the field of each of the browse's columns
  bool layout_stale_ = false;
  std::shared_ptr<TBrowse> browse_;
  std::unique_ptr<TableShape> shape_;
  bool count_after_stable_ = false;
  bool counted_ = false;       // the record set has counted its records
  bool count_wanted_ = false;  // the records of a sort or a filter are to be counted
  bool end_ = false;           // the user ended from a sheet over the table
  std::string search_;
  std::string message_;
  bool message_over_rows_ = false;
  Value mark_;        // the record set's bookmark of the current record after the last turn
  int mark_row_ = 1;  // the screen row it was on
};

}  // namespace

std::string WholeTableQueryOf(const std::string& table) {
  // Brackets are the usual form, as in [Orders]. A name with ] in it would end them early, so a]b
  // is written "a]b" between double quotes, any of its own doubled.
  if (table.find(']') == std::string::npos) return "SELECT * FROM [" + table + "]";
  return "SELECT * FROM " + Quoted(table, '"');
}

Value ReadOnlyRecordset(const Value& connection, const std::string& query) {
  Value recordset = NewOleAuto({Value::String("adodb.recordset")});
  OpenRecordset(recordset, connection, query, 1);
  return recordset;
}

Leave BrowseTable(const Value& connection, const std::string& table,
                  std::optional<int64_t> known_count) {
  Routine routine("BROWSETABLE");
  std::unique_ptr<TableView> view;
  const Activity opening("Opening " + table);
  if (const std::optional<Fault> fault =
          Attempt([&] { view = std::make_unique<TableView>(connection, table, known_count); })) {
    if (WaitStopped()) return Leave::kNotOpened;
    ShowFault("The table " + table + " cannot be opened", *fault,
              "Esc closes this box; choose another table, or q to end.");
    return Leave::kNotOpened;
  }
  return view->Run();
}

}  // namespace clientes::tabla
