#include "tabla/table_chooser.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "browse/tbcolumn.h"
#include "browse/tbrowse.h"
#include "console/console.h"
#include "console/screen_text.h"
#include "core/object.h"
#include "core/program_text.h"
#include "core/trace.h"
#include "core/value_text.h"
#include "record_browse/key_movement.h"
#include "record_browse/recordset_source.h"
#include "tabla/field_display.h"
#include "tabla/recordset_browse.h"
#include "tabla/screen_lines.h"
#include "tabla/stop_on_esc.h"
#include "tabla/table_view.h"

namespace clientes::tabla {
namespace {

// OpenSchema's tables rowset and the fields tabla shows of it.
constexpr int kSchemaTables = 20;
constexpr int kTableName = 2, kTableType = 3, kFieldCount = 4, kRowCount = 5, kRowEstimate = 6;
constexpr int kRecordsWidth = 12;

class TableChooser {
 public:
  TableChooser(const Value& connection, const std::string& file)
      : connection_(connection), file_(file) {
    schema_ = Send(connection_, "OPENSCHEMA", {Value::Integer(kSchemaTables)});
    empty_ = IsEmptyRecordset(schema_);
    int name_width = 5;
    if (!empty_) {
      // The list is short: its longest name sets the first column's width.
      for (Send(schema_, "MOVEFIRST"); !IsTrue(Send(schema_, "EOF")); Send(schema_, "MOVENEXT")) {
        const Value name = FieldValue(schema_, kTableName);
        if (name.IsString()) {
          name_width = std::max(name_width, static_cast<int>(TextCells(name.Str())));
        }
      }
      Send(schema_, "MOVEFIRST");
    }
    browse_ = RecordsetBrowse(1, schema_, empty_);
    const RecordsetAt schema = RecordsetOf(schema_, empty_);
    name_width = std::min(name_width, kMaxTextWidth);
    AddColumn(FieldColumn("TABLA", "Table", schema, kTableName,
                          [name_width](const Value& v) {
                            return CellValue(v, ado::kVarWChar, name_width);
                          }),
              name_width);
    AddColumn(
        FieldColumn("TABLA", "Kind", schema, kTableType,
                    [](const Value& v) {
                      return Value::String(v.IsString() && v.Str() == "VIEW" ? "view" : "table");
                    }),
        5);
    AddColumn(FieldColumn("TABLA", "Fields", schema, kFieldCount,
                          [](const Value& v) { return CellValue(v, ado::kInteger, 6); }),
              6);
    Value records = Value::MakeObject(
        TBColumnNew(Value::String("Records"), MakeBlock("TABLA", [this](std::span<Value>) {
                      if (empty_) return Value();
                      const Value records = RecordsOfCurrent();
                      if (records.IsNumber())
                        return CellValue(records, ado::kBigInt, kRecordsWidth);
                      // Until counted, a server's estimate, shown as one.
                      const Value estimate = FieldValue(schema_, kRowEstimate);
                      if (!estimate.IsNumber()) return Value();
                      return Value::String(PadL(EstimateText(estimate.Int()), kRecordsWidth));
                    })));
    AddColumn(records, kRecordsWidth);
  }

  void Run() {
    for (;;) {
      DispBegin();
      ShowLine(0, " tabla  " + file_);
      ShowLine(MaxRow(), empty_ ? " The file has no tables.  Esc, q end"
                                : " Enter open  \xE2\x94\x82 c count the records  \xE2\x94\x82 "
                                  "Esc, q end");
      browse_->ForceStable();
      DispEnd();
      browse_->SetHitBottom(false);
      browse_->SetHitTop(false);
      const int key = Inkey(0, kMaskKeys);
      switch (key) {
        case 0:
        case keys::kEsc:
        case 'q':
        case 'Q':
          return;
        case keys::kHome:
          Move("GOTOP");
          break;
        case keys::kEnd:
          Move("GOBOTTOM");
          break;
        case keys::kLeft:
        case keys::kRight:
          break;  // the list moves by tables only
        case 'c':
        case 'C':
          CountCurrent();
          break;
        case keys::kEnter:
          if (Open() == Leave::kEnd) return;
          break;
        default:
          if (const char* movement = MovementOfKey(key)) Move(movement);
          break;
      }
    }
  }

 private:
  void Move(const char* movement) { Navigate(Value::MakeObject(browse_), movement); }

  void AddColumn(const Value& column, int width) {
    static_cast<TBColumn&>(*column.Obj()).Width(Value::Integer(width));
    browse_->AddColumn(column);
  }

  std::string CurrentName() const {
    const Value name = FieldValue(schema_, kTableName);
    return name.IsString() ? name.Str() : "";
  }

  // The current table's records: stated by the file, or counted here.
  Value RecordsOfCurrent() const {
    Value stated = FieldValue(schema_, kRowCount);
    if (stated.IsNumber()) return stated;
    const auto counted = counted_.find(CurrentName());
    return counted == counted_.end() ? Value() : Value::Integer(counted->second);
  }

  std::optional<int64_t> KnownCount() const {
    const Value records = RecordsOfCurrent();
    if (!records.IsNumber()) return std::nullopt;
    return records.Int();
  }

  void CountCurrent() {
    if (empty_) return;
    const std::string name = CurrentName();
    ShowLine(MaxRow(), " Counting the records of " + name + "...  Esc stops");
    const Value recordset = ReadOnlyRecordset(connection_, WholeTableQueryOf(name));
    Value count;
    if (RunStoppable([&] { count = Send(recordset, "RECORDCOUNT"); }) && count.IsNumber()) {
      counted_[name] = count.Int();
    }
    browse_->RefreshCurrent();
  }

  Leave Open() {
    if (empty_) return Leave::kBack;
    const Leave leave = BrowseTable(connection_, CurrentName(), KnownCount());
    // The table drew over the whole screen.
    browse_->Invalidate();
    return leave;
  }

  Value connection_;
  std::string file_;
  Value schema_;
  bool empty_ = false;
  std::shared_ptr<TBrowse> browse_;
  std::map<std::string, int64_t> counted_;
};

}  // namespace

void ChooseTables(const Value& connection, const std::string& file) {
  Routine routine("CHOOSETABLES");
  TableChooser chooser(connection, file);
  chooser.Run();
}

}  // namespace clientes::tabla
