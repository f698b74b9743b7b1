#include "tabla/table_view.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "automation/tole_auto.h"
#include "browse/tbcolumn.h"
#include "browse/tbrowse.h"
#include "console/colour_spec.h"
#include "console/console.h"
#include "core/object.h"
#include "core/program_text.h"
#include "core/trace.h"
#include "core/value_text.h"
#include "record_browse/key_movement.h"
#include "record_browse/recordset_source.h"
#include "tabla/field_display.h"
#include "tabla/pending_moves.h"
#include "tabla/recordset_browse.h"
#include "tabla/screen_lines.h"
#include "tabla/status_line.h"
#include "tabla/table_fault.h"
#include "tabla/waiting.h"

namespace clientes::tabla {
namespace {

// The most of a long value the value box reads.
constexpr int32_t kBoxCharacters = 64 * 1024;
constexpr int32_t kBoxBytes = 4 * 1024;
constexpr int kHexPerLine = 16;

// The colours of a mark in a cell (a null), normal and highlighted: dim.
constexpr std::string_view kMarkColours = "N+/N,N+/W";

struct FieldInfo {
  std::string name;
  int type = 0;
  int64_t defined_size = 0;
};

// What a column's cells are shown by: its field's type and its width, which grows to the
// widest number its cells have needed.
struct ColumnState {
  int type = 0;
  int width = 0;
  int needed = 0;
};

// The record set's fields, as the table's columns.
std::vector<FieldInfo> FieldsOf(const Value& recordset) {
  std::vector<FieldInfo> fields;
  const Value count = Send(Send(recordset, "FIELDS"), "COUNT");
  for (int64_t k = 0; count.IsNumber() && k < count.Int(); ++k) {
    const Value field = Send(recordset, "FIELDS", {Value::Integer(k)});
    const Value name = Send(field, "NAME");
    const Value type = Send(field, "TYPE");
    const Value size = Send(field, "DEFINEDSIZE");
    fields.push_back({name.IsString() ? name.Str() : "",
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
    if (c == quote) quoted += c;
  }
  return quoted + quote;
}

class TableView {
 public:
  TableView(const Value& connection, const std::string& table, std::optional<int64_t> count)
      : table_(table), count_(count) {
    recordset_ = ReadOnlyRecordset(connection, WholeTableQueryOf(table));
    empty_ = IsEmptyRecordset(recordset_);
    if (!empty_) Send(recordset_, "MOVEFIRST");
    if (empty_) count_ = 0;
    fields_ = FieldsOf(recordset_);
    for (const FieldInfo& info : fields_) {
      auto state = std::make_shared<ColumnState>();
      state->type = info.type;
      state->width = ColumnWidth(info.type, info.defined_size, info.name);
      columns_.push_back(std::move(state));
    }
    browse_ = MakeBrowse();
  }

  // Until Esc or q. A fault of a turn is shown and the table goes back to the record it was
  // on; kNotOpened when the table never came on the screen, kBack when it cannot be shown
  // any more.
  Leave Run() {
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
      const int key = Inkey(0, kMaskAll);
      if (key == 0) return Leave::kEnd;  // no key can come any more
      if (key == keys::kEsc) return Leave::kBack;
      if (key == 'q' || key == 'Q') return Leave::kEnd;
      const Activity doing(key == keys::kCtrlEnd
                               ? "Going to the last record of " + table_ + ", counting them"
                               : "Reading " + table_);
      // Movement keys waiting behind this one move once, by their sum.
      PendingMove move;
      if (StartsASum(key) && !empty_) move = TakeWaitingMoves(key);
      if (const std::optional<Fault> fault = Attempt([&] {
            if (move.keys > 1) return MoveBy(move);
            HandleKey(key);
          })) {
        if (!Recover(*fault, WaitStopped())) return Leave::kBack;
      }
    }
  }

 private:
  void HandleKey(int key) {
    message_.clear();
    if (message_over_rows_) browse_->Invalidate();  // the rows under the message come back
    switch (key) {
      case keys::kCtrlEnd:
        count_after_stable_ = true;
        break;  // and to the last record
      case keys::kHome:
        return Move("PANHOME");
      case keys::kEnd:
        return Move("PANEND");
      case keys::kCtrlRight:
        return ScreenOfColumns(true);
      case keys::kCtrlLeft:
        return ScreenOfColumns(false);
      case '/':
        return AskAndFind();
      case 'n':
        return Find(1);
      case 'N':
        return Find(-1);
      case keys::kEnter:
        return ShowValue();
      case keys::kLeftButtonDown:
        return Click(MRow(), MCol());
      default:
        break;
    }
    if (const char* movement = MovementOfKey(key)) Move(movement);
  }

  void Move(const char* movement) { Navigate(Value::MakeObject(browse_), movement); }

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

  // A column whose cells needed more room than it has widens to show them whole, and the
  // browse lays its columns out again; true when one did.
  bool WidenColumns() {
    bool widened = false;
    for (size_t k = 0; k < columns_.size(); ++k) {
      ColumnState& state = *columns_[k];
      if (state.needed <= state.width) continue;
      state.width = std::min(state.needed, kMaxNumberWidth);
      const Value column = browse_->GetColumn(static_cast<int>(k) + 1);
      TBColumn& shown = static_cast<TBColumn&>(*column.Obj());
      shown.Width(Value::Integer(state.width));
      shown.Heading(Value::String(FittedText(fields_[k].name, state.width)));
      widened = true;
    }
    if (widened) browse_->Configure();
    return widened;
  }

  // The columns of every field at the widths they have reached, the first one frozen.
  std::shared_ptr<TBrowse> MakeBrowse() const {
    std::shared_ptr<TBrowse> browse = RecordsetBrowse(0, recordset_, empty_);
    const Value mark_colours = MarkColours(*browse);
    for (size_t k = 0; k < fields_.size(); ++k) {
      const std::shared_ptr<ColumnState>& state = columns_[k];
      Value column = FieldColumn(
          "TABLA", FittedText(fields_[k].name, state->width), RecordsetOf(recordset_, empty_),
          static_cast<int>(k), [state](const Value& v) {
            state->needed = std::max(state->needed, NeededWidth(v, state->type));
            return CellValue(v, state->type, state->width);
          });
      TBColumn& shown = static_cast<TBColumn&>(*column.Obj());
      shown.Width(Value::Integer(state->width));
      shown.ColorBlock(mark_colours);
      browse->AddColumn(column);
    }
    if (!fields_.empty()) browse->SetFreeze(1);
    return browse;
  }

  // One stabilisation and what follows it; then the current record is marked, to come back
  // to after a fault.
  void Stabilise() {
    do {
      browse_->ForceStable();
    } while (WidenColumns());
    AfterStable();
    if (!empty_) {
      mark_ = Send(recordset_, "BOOKMARK");
      mark_row_ = browse_->rowPos();
    }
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

  // `key` and the movement keys waiting behind it, added up; the first other key waiting is
  // left for the next read.
  PendingMove TakeWaitingMoves(int key) {
    const int rows = std::max(browse_->rowCount, 1);
    PendingMove move = AddUp({.records = 0, .row = browse_->rowPos(), .keys = 0}, key, rows);
    for (;;) {
      const int next = Inkey(-1, kMaskAll);  // what is waiting, without waiting for more
      if (next == 0) break;
      if (!AddsUp(next)) {
        PutBackEvent({.code = next, .row = MRow(), .col = MCol(), .typed_control = false});
        break;
      }
      move = AddUp(move, next, rows);
    }
    return move;
  }

  // Several keys' moves as one: a single move of the record set, the browse made anew with
  // the record it reaches on the row the keys lead to.
  void MoveBy(const PendingMove& move) {
    message_.clear();
    if (message_over_rows_) browse_->Invalidate();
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
    const std::vector<std::string> lines = StatusLines(status, MaxCol() + 1);
    for (size_t i = 0; i < lines.size(); ++i) {
      ShowLine(MaxRow() - static_cast<int>(lines.size() - 1 - i), lines[i]);
    }
    message_over_rows_ = lines.size() > 1;
  }

  const FieldInfo* CurrentField() const {
    const int column = browse_->colPos();
    if (column < 1 || column > static_cast<int>(fields_.size())) return nullptr;
    return &fields_[static_cast<size_t>(column - 1)];
  }

  // Ctrl+Right: the columns after those on screen come into it, the first of them current;
  // Ctrl+Left the same the other way.
  void ScreenOfColumns(bool right) {
    const int columns = browse_->ColCount();
    const int frozen = browse_->freeze();
    const int left = browse_->leftVisible, last = browse_->rightVisible;
    if (right) {
      if (last >= columns) return Move("PANEND");
      browse_->SetColPos(Value::Integer(std::min(last + (last - left + 1), columns)));
      browse_->SetColPos(Value::Integer(last + 1));
    } else {
      if (left <= frozen + 1) return Move("PANHOME");
      const int target = std::max(left - (last - left + 1), frozen + 1);
      browse_->SetColPos(Value::Integer(target));
    }
  }

  void Click(int row, int col) {
    // Data rows lie below the heading and its separator, above the status line.
    const int data_row = row - 1;
    if (data_row < 1 || data_row > browse_->rowCount) return;
    std::vector<int> shown;
    for (int i = 1; i <= browse_->freeze(); ++i) shown.push_back(i);
    for (int i = std::max(browse_->leftVisible, browse_->freeze() + 1); i <= browse_->rightVisible;
         ++i) {
      shown.push_back(i);
    }
    size_t k = 0;
    while (k < browse_->aColumnsSep.size() && browse_->aColumnsSep[k] < col) ++k;
    if (k >= shown.size()) return;
    browse_->RefreshCurrent();
    browse_->SetRowPos(Value::Integer(data_row));
    browse_->ForceStable();
    browse_->SetColPos(Value::Integer(shown[k]));
  }

  void AskAndFind() {
    const FieldInfo* field = CurrentField();
    if (field == nullptr || empty_) return;
    const std::optional<std::string> text = ReadLine(MaxRow(), " Find in " + field->name + ": ");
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
    const FieldInfo* field = CurrentField();
    if (field == nullptr || empty_) return;
    const Value object = Send(recordset_, "FIELDS", {Value::Integer(browse_->colPos() - 1)});
    const Value size = Send(object, "ACTUALSIZE");
    const int64_t length = size.IsNumber() ? size.Int() : 0;
    const std::string title = FittedText(
        field->name + " (" + TypeName(field->type, field->defined_size) + ")", TextBoxWidth() - 2);
    const Value value = Send(object, "VALUE");
    std::vector<std::string> lines;
    // An empty value has nothing to read beyond what the cell holds.
    const auto chunk_of = [&](int64_t most) {
      if (length <= 0) return std::string();
      const Value chunk = Send(object, "GETCHUNK", {Value::Integer(std::min(length, most))});
      return chunk.IsString() ? chunk.Str() : std::string();
    };
    if (value.IsString() && value.ElementTag() != 0) {
      const std::string bytes = chunk_of(kBoxBytes);
      lines.push_back(std::to_string(length) + " bytes" +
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
    } else if (value.IsString()) {
      lines = WrapText(WithVisibleControls(chunk_of(kBoxCharacters)), TextBoxWidth());
      if (length > kBoxCharacters) {
        lines.push_back("(the first " + std::to_string(kBoxCharacters) + " of " +
                        std::to_string(length) + " characters)");
      }
    } else {
      lines = WrapText(WholeValueText(value, field->type), TextBoxWidth());
    }
    ShowTextBox(title, lines);
  }

  std::string table_;
  std::optional<int64_t> count_;
  Value recordset_;
  bool empty_ = false;
  std::vector<FieldInfo> fields_;
  std::vector<std::shared_ptr<ColumnState>> columns_;  // by field
  std::shared_ptr<TBrowse> browse_;
  bool count_after_stable_ = false;
  bool counted_ = false;  // the record set has counted its records
  std::string search_;
  std::string message_;
  bool message_over_rows_ = false;
  Value mark_;        // the record set's bookmark of the current record after the last turn
  int mark_row_ = 1;  // the screen row it was on
};

}  // namespace

std::string WholeTableQueryOf(const std::string& table) {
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
