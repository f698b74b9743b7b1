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
#include "errors/error_object.h"
#include "errors/guarded.h"
#include "platform/data/stop_request.h"
#include "record_browse/key_movement.h"
#include "record_browse/recordset_source.h"
#include "tabla/csv_save.h"
#include "tabla/field_display.h"
#include "tabla/frequency_sheet.h"
#include "tabla/recordset_browse.h"
#include "tabla/screen_lines.h"
#include "tabla/stop_on_esc.h"
#include "tabla/table_shape.h"

namespace clientes::tabla {
namespace {

// The most of a long value the value box reads.
constexpr int32_t kBoxCharacters = 64 * 1024;
constexpr int32_t kBoxBytes = 4 * 1024;
constexpr int kHexPerLine = 16;

// The colours of a mark in a cell (a null), normal and highlighted: dim.
constexpr std::string_view kMarkColours = "N+/N,N+/W";

// How long the user is idle before the records of a sort or a filter are counted.
constexpr double kIdleSeconds = 0.3;

// The letters tabla reads apart when typed with Ctrl (program.cc).
constexpr int kCtrlS = keys::kControlLetter + 'S';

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
    std::vector<std::string> names;
    for (const FieldInfo& field : fields_) names.push_back(field.name);
    shape_ = std::make_unique<TableShape>(recordset_, std::move(names));
    // A filter may leave no records, and another bring them back: the browse asks each time.
    const RecordsetAt at = [this]() -> const Value* { return empty_ ? nullptr : &recordset_; };
    browse_ = RecordsetBrowse(0, at);
    const Value mark_colours = MarkColours();
    for (size_t k = 0; k < fields_.size(); ++k) {
      const FieldInfo& info = fields_[k];
      auto state = std::make_shared<ColumnState>();
      state->type = info.type;
      state->width = ColumnWidth(info.type, info.defined_size, info.name);
      Value column = FieldColumn("TABLA", FittedText(info.name, state->width), at,
                                 static_cast<int>(k), [state](const Value& v) {
                                   state->needed =
                                       std::max(state->needed, NeededWidth(v, state->type));
                                   return CellValue(v, state->type, state->width);
                                 });
      TBColumn& shown = static_cast<TBColumn&>(*column.Obj());
      shown.Width(Value::Integer(state->width));
      shown.ColorBlock(mark_colours);
      browse_->AddColumn(column);
      columns_.push_back(std::move(state));
    }
    if (!fields_.empty()) browse_->SetFreeze(1);
  }

  Leave Run() {
    for (;;) {
      browse_->ForceStable();
      if (WidenColumns()) continue;
      AfterStable();
      int key = 0;
      if (count_wanted_) {
        // The records of a sort or a filter are counted while the user does nothing.
        key = Inkey(kIdleSeconds, kMaskAll);
        if (key == 0) {
          CountWhileIdle();
          continue;
        }
      } else {
        key = Inkey(0, kMaskAll);
      }
      if (key == 0) return Leave::kEnd;  // no key can come any more
      if (key == keys::kEsc) return Leave::kBack;
      if (key == 'q' || key == 'Q') return Leave::kEnd;
      HandleKey(key);
      if (end_) return Leave::kEnd;
    }
  }

 private:
  void HandleKey(int key) {
    message_.clear();
    switch (key) {
      case keys::kCtrlEnd:
        // Counted first, which on a server may take long, so that Esc can stop it; the move
        // then needs the count no more.
        if (!count_ && !empty_) {
          ShowLine(MaxRow(), " Counting the records of " + table_ + "...  Esc stops");
          Value count;
          if (!RunStoppable([&] { count = Send(recordset_, "RECORDCOUNT"); })) {
            message_ = "the count was stopped";
            return;
          }
          if (count.IsNumber()) count_ = count.Int();
        }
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
      case '[':
      case ']':
        return SortByCurrent(key == ']');
      case '\\':
        return Reshaped(shape_->ClearSort(&message_));
      case '|':
        return AskAndFilter();
      case '"':
        return FilterEqualToCurrent();
      case 'w':
        return AskAndFilterWhere();
      case keys::kBackspace:
        return Reshaped(shape_->RemoveFilter(&message_));
      case 'F':
        return ShowFrequencies();
      case kCtrlS:
        return SaveAsCsv();
      default:
        break;
    }
    if (const char* movement = MovementOfKey(key)) Move(movement);
  }

  void Move(const char* movement) { Navigate(Value::MakeObject(browse_), movement); }

  // The browse's colour pairs gain the dim ones of marks; a column's colour block gives them
  // to a cell that shows a mark.
  Value MarkColours() {
    const int pairs = static_cast<int>(Color2Array(Value(), browse_->colorSpec()).size());
    browse_->SetColorSpec(Value::String(browse_->colorSpec() + "," + std::string(kMarkColours)));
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

  // After each stabilisation: the hit flags are cleared, the count noted once it is known,
  // and the status line drawn.
  void AfterStable() {
    if (browse_->HitBottom() && !empty_) count_ = Position(recordset_);
    browse_->SetHitBottom(false);
    browse_->SetHitTop(false);
    if (count_after_stable_ && !empty_) {
      const Value count = Send(recordset_, "RECORDCOUNT");  // known now: nothing is read
      if (count.IsNumber()) count_ = count.Int();
    }
    count_after_stable_ = false;
    ShowLine(MaxRow(), StatusText());
    browse_->Hilite();  // the cursor back on the current cell
  }

  // After a sort or a filter: the records start again at the first and are counted when the
  // user is idle.
  void Reshaped(bool changed) {
    if (!changed) return;
    empty_ = IsEmptyRecordset(recordset_);
    count_.reset();
    count_wanted_ = !empty_;
    if (empty_) count_ = 0;
    Move("GOTOP");
    browse_->RefreshAll();
  }

  void SortByCurrent(bool descending) {
    if (CurrentField() == nullptr) return;
    ShowLine(MaxRow(), " Sorting... (Esc stops)");
    Reshaped(shape_->Sort(static_cast<size_t>(browse_->colPos() - 1), descending, &message_));
  }

  void AskAndFilter() {
    const FieldInfo* field = CurrentField();
    if (field == nullptr || empty_) return;
    const std::optional<std::string> text =
        ReadLine(MaxRow(), " Keep the records whose " + field->name + " holds: ");
    if (!text || text->empty()) return;
    ShowLine(MaxRow(), " Filtering... (Esc stops)");
    Reshaped(shape_->FilterHolding(static_cast<size_t>(browse_->colPos() - 1), *text, &message_));
  }

  void FilterEqualToCurrent() {
    if (CurrentField() == nullptr || empty_) return;
    ShowLine(MaxRow(), " Filtering... (Esc stops)");
    Reshaped(shape_->FilterEqual(static_cast<size_t>(browse_->colPos() - 1), Value(), &message_));
  }

  void AskAndFilterWhere() {
    const std::optional<std::string> condition =
        ReadLine(MaxRow(), " Keep the records where (SQL): ");
    if (!condition || condition->empty()) return;
    ShowLine(MaxRow(), " Filtering... (Esc stops)");
    Reshaped(shape_->FilterWhere(*condition, &message_));
  }

  // The records counted while the user is idle; any key stops it and is then read.
  void CountWhileIdle() {
    count_wanted_ = false;
    bool stopped = false;
    const StopRequestScope stoppable([&] { return stopped = stopped || AnyKeyPressed(); });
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
    }
  }

  // F: the current field's values counted, in a sheet of their own; Enter there keeps the
  // records of the value chosen.
  void ShowFrequencies() {
    const FieldInfo* field = CurrentField();
    if (field == nullptr) return;
    const auto column = static_cast<size_t>(browse_->colPos() - 1);
    ShowLine(MaxRow(), " Counting the values of " + field->name + "... (Esc stops)");
    const Value groups = shape_->Frequencies(column, &message_);
    if (groups.IsNil()) return;
    if (!count_) {
      Value count;
      if (RunStoppable([&] { count = Send(recordset_, "RECORDCOUNT"); }) && count.IsNumber()) {
        count_ = count.Int();
      }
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

  // The fields shown, in the order shown.
  std::vector<int> ShownFields() const {
    std::vector<int> shown;
    for (size_t k = 0; k < fields_.size(); ++k) shown.push_back(static_cast<int>(k));
    return shown;
  }

  void SaveAsCsv() {
    if (fields_.empty()) return;
    message_ = SaveShownAsCsv(recordset_, ShownFields());
  }

  std::string StatusText() const {
    std::string text = " " + table_ + "  \xE2\x94\x82 ";
    if (empty_) {
      text += "no records";
    } else {
      text += "record " + std::to_string(Position(recordset_));
      if (count_) text += " of " + std::to_string(*count_);
    }
    if (const FieldInfo* field = CurrentField()) {
      text += "  \xE2\x94\x82 " + field->name + ": " + TypeName(field->type, field->defined_size);
    }
    if (!message_.empty()) text += "  \xE2\x94\x82 " + message_;
    if (const std::string shape = shape_->StatusText(); !shape.empty()) {
      text += "  \xE2\x94\x82 " + shape;
    }
    return text;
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
  // record holds the text the record set goes back to the current record.
  // `forward` is 1, or -1 for backward.
  void Find(int forward) {
    const FieldInfo* field = CurrentField();
    if (field == nullptr || empty_ || search_.empty()) return;
    const std::string name =
        field->name.find(']') == std::string::npos ? "[" + field->name + "]" : field->name;
    const int64_t old_position = Position(recordset_);
    ShowLine(MaxRow(), " Looking for " + search_ + " in " + field->name + "...  Esc stops");
    const bool done = RunStoppable([&] {
      Send(recordset_, "FIND",
           {Value::String(name + " LIKE " + Quoted("*" + search_ + "*", '\'')), Value::Integer(1),
            Value::Integer(forward)});
    });
    if (!done) {
      message_ = "the search was stopped";
      return;
    }
    if (IsTrue(Send(recordset_, "EOF")) || IsTrue(Send(recordset_, "BOF"))) {
      Send(recordset_, "_ABSOLUTEPOSITION", {Value::Integer(old_position)});
      message_ = "\"" + search_ + "\" not found " + (forward > 0 ? "below" : "above");
      return;
    }
    browse_->RefreshAll();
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
    if (value.IsString() && value.ElementTag() != 0) {
      const Value chunk =
          Send(object, "GETCHUNK", {Value::Integer(std::min<int64_t>(length, kBoxBytes))});
      const std::string bytes = chunk.IsString() ? chunk.Str() : "";
      lines.push_back(std::to_string(length) + " bytes" +
                      (static_cast<int64_t>(bytes.size()) < length
                           ? ", the first " + std::to_string(bytes.size()) + ":"
                           : ":"));
      for (size_t at = 0; at < bytes.size(); at += kHexPerLine) {
        std::string line = PadL(std::to_string(at), 6) + " ";
        const std::string_view part = std::string_view(bytes).substr(at, kHexPerLine);
        for (size_t k = 0; k < part.size(); ++k) line += " " + HexDigits(part.substr(k, 1));
        lines.push_back(line);
      }
    } else if (value.IsString() && length > 0) {
      const Value chunk =
          Send(object, "GETCHUNK", {Value::Integer(std::min<int64_t>(length, kBoxCharacters))});
      lines = WrapText(WithVisibleControls(chunk.IsString() ? chunk.Str() : ""), TextBoxWidth());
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
  std::unique_ptr<TableShape> shape_;
  bool count_after_stable_ = false;
  bool count_wanted_ = false;  // the records of a sort or a filter are to be counted
  bool end_ = false;           // the user ended from a sheet over the table
  std::string search_;
  std::string message_;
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
  TableView view(connection, table, known_count);
  return view.Run();
}

}  // namespace clientes::tabla
