/*
 * Lists the tables of an open connection and lets the user open one or count its records. The
 * constructor loads the schema rowset and builds a browse over it; Run then draws, reads a command
 * and acts on it until the user ends. The browse moves the schema rowset, and the footer, the
 * count and the opening all read its current record, so the browse must be stable before they are
 * used. Counts made here are kept by table name and shown by the Records column.
 */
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
#include "tabla/help_screen.h"
#include "tabla/key_table.h"
#include "tabla/recordset_browse.h"
#include "tabla/screen_lines.h"
#include "tabla/table_fault.h"
#include "tabla/table_view.h"
#include "tabla/waiting.h"

namespace clientes::tabla {
namespace {

// OpenSchema's tables rowset and the fields tabla shows of it.
constexpr int kSchemaTables = 20;
// Positions of fields in the schema rowset. The description is read as the reason why a view
// cannot be run, and an empty one means that there is none.
constexpr int kTableName = 2, kTableType = 3, kFieldCount = 4, kRowCount = 5, kRowEstimate = 6,
              kDescription = 7;
constexpr int kRecordsWidth = 12;

// The helpers that read the current record do not test empty_ themselves; their callers do so
// first, and a new caller must too.
class TableChooser {
 public:
  TableChooser(const Value& connection, const std::string& file)
      : connection_(connection), file_(file) {
    schema_ = Send(connection_, "OPENSCHEMA", {Value::Integer(kSchemaTables)});
    empty_ = IsEmptyRecordset(schema_);
    // Starts at the width of the heading "Table", so that short names do not make the column
    // narrower than it.
    int name_width = 5;
    if (!empty_) {
      // The list is short: its longest name sets the first column's width.
      for (Send(schema_, "MOVEFIRST"); !IsTrue(Send(schema_, "EOF")); Send(schema_, "MOVENEXT")) {
        const Value name = FieldValue(schema_, kTableName);
        if (name.IsString()) {
          name_width = std::max(name_width, static_cast<int>(TextCells(name.Str())));
        }
      }
      // The loop above ends past the last record; the browse has to start from a real one.
      Send(schema_, "MOVEFIRST");
    }
    browse_ = RecordsetBrowse(1, schema_, empty_);
    const RecordsetAt schema = RecordsetOf(schema_, empty_);
    // A name longer than the column is cut with a mark; Enter and c take the whole of it.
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
    // A view that cannot be run says so where its count would be.
    Value records = Value::MakeObject(
        TBColumnNew(Value::String("Records"), MakeBlock("TABLA", [this](std::span<Value>) {
                      if (empty_) return Value();
                      if (!CurrentFault().empty()) return Value::String("cannot run");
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

  // One round draws the screen, waits for a command and carries it out. A command changes only
  // state and position; what it did appears when the next round draws.
  void Run() {
    CommandReader reader(Screen::kList);
    for (;;) {
      DispBegin();
      // The browse was made for the screen size of that time. When the size has changed, its edges
      // are moved and it is configured again before anything is drawn.
      if (browse_->nBottom() != MaxRow() - 1 || browse_->nRight() != MaxCol()) {
        browse_->SetBottom(MaxRow() - 1);
        browse_->SetRight(MaxCol());
        browse_->Configure();
      }
      ShowLine(0, " tabla  " + file_);
      // Must come before the footer: drawing rows moves the schema rowset, and only a stable
      // browse leaves it on the highlighted row, whose name and fault the footer reads.
      browse_->ForceStable();
      ShowLine(MaxRow(), Footer());
      browse_->Hilite();
      DispEnd();
      browse_->SetHitBottom(false);
      browse_->SetHitTop(false);
      const CommandReader::Read read = reader.Next({});
      // The note was drawn just above, so it is dropped before the command runs; one that the
      // command sets shows for the next round.
      note_.clear();
      if (read.key == 0) return;
      if (const char* movement = BrowseMovementOf(read.command)) {
        Move(movement);
        continue;
      }
      switch (read.command) {
        case Command::kEnd:
          return;
        case Command::kWheelUp:
        case Command::kWheelDown:
          for (int k = 0; k < kWheelTables; ++k) {
            Move(read.command == Command::kWheelUp ? "UP" : "DOWN");
          }
          break;
        case Command::kClick:
          // The heading is on screen row 1 and its separator on row 2, so a click on row 3 gives
          // data row 1. Clicks outside the data rows give 0 and do nothing.
          if (const int row = DataRowAt(*browse_, MRow())) MoveToRow(*browse_, row);
          break;
        case Command::kOpen:
          // Enter opens the row already highlighted, but a double click may land on another row,
          // so the browse moves there first. On a heading or an unused row it opens nothing.
          if (read.key == kDoubleClick) {
            const int row = DataRowAt(*browse_, MRow());
            if (row == 0) break;
            MoveToRow(*browse_, row);
          }
          if (Open() == Leave::kEnd) return;
          break;
        case Command::kCount:
          CountCurrent();
          break;
        case Command::kHelp:
          ShowHelp(Screen::kList);
          break;
        default:
          TerminalCommand(read.command);
          break;
      }
    }
  }

 private:
  void Move(const char* movement) { Navigate(Value::MakeObject(browse_), movement); }

  // The status line: the main keys, in fewer words on a narrow screen.
  std::string KeysLine() const {
    const bool narrow = MaxCol() + 1 < kNarrowScreen;
    if (empty_) {
      return narrow ? " No tables \xE2\x94\x82 ? keys \xE2\x94\x82 q end"
                    : " The file has no tables.  ? keys  \xE2\x94\x82 Esc, q end";
    }
    return narrow ? " Enter open \xE2\x94\x82 c count \xE2\x94\x82 ? keys \xE2\x94\x82 q end"
                  : " Enter open  \xE2\x94\x82 c count the records  \xE2\x94\x82 ? keys  "
                    "\xE2\x94\x82 Esc, q end";
  }

  void AddColumn(const Value& column, int width) {
    // The cast is unchecked: the value must hold a TBColumn.
    static_cast<TBColumn&>(*column.Obj()).Width(Value::Integer(width));
    browse_->AddColumn(column);
  }

  // The keys, or why the current view cannot be run.
  std::string Footer() const {
    if (empty_) return KeysLine();
    const std::string fault = CurrentFault();
    if (!fault.empty()) {
      const std::string end =
          MaxCol() + 1 < kNarrowScreen ? " \xE2\x94\x82 q end" : "  \xE2\x94\x82 Esc, q end";
      const std::string why = " cannot be run: " + fault;
      // The name gets what the reason and the keys leave. On 80 columns a 30-cell fault makes why
      // 46 cells and end takes 14, so with the leading blank the name has 19. It is asked for at
      // least 8; ShowLine cuts whatever then runs over the edge.
      const int room = MaxCol() + 1 - static_cast<int>(TextCells(why + end)) - 1;
      return " " + FittedText(CurrentName(), std::max(room, 8)) + why + end;
    }
    return note_.empty() ? KeysLine() : " " + note_ + "  \xE2\x94\x82" + KeysLine();
  }

  // The whole name: a field's value comes cut to the width of a cell.
  std::string CurrentName() const { return WholeText(schema_, kTableName); }

  std::string CurrentFault() const {
    const Value fault = FieldValue(schema_, kDescription);
    return fault.IsString() ? fault.Str() : "";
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

  // Counts through a separate record set over the whole table, so the schema rowset stays on its
  // row. The result is kept only when it is a number; after a stop or a failure, an earlier count
  // stays as it was.
  void CountCurrent() {
    if (empty_) return;
    const std::string name = CurrentName();
    ShowLine(MaxRow(), " Counting the records of " + name + "...");
    const Activity counting("Counting the records of " + name);
    const std::optional<Fault> fault = Attempt([&] {
      const Value recordset = ReadOnlyRecordset(connection_, WholeTableQueryOf(name));
      const Value count = Send(recordset, "RECORDCOUNT");
      if (count.IsNumber()) counted_[name] = count.Int();
    });
    // A stop by the user also comes back as a fault, so it is told apart first: it leaves only a
    // note, while a real failure gets a box.
    if (fault && WaitStopped()) {
      note_ = "Counting stopped";
    } else if (fault) {
      ShowFault("The records of " + name + " cannot be counted", *fault,
                "Esc closes this box; you stay in the list.");
    }
    // Makes the Records cell of this row ask its block again, which now finds the new count.
    browse_->RefreshCurrent();
  }

  Leave Open() {
    if (empty_) return Leave::kBack;
    // Passes on the count when it is known, or nothing when it is not.
    const Leave leave = BrowseTable(connection_, CurrentName(), KnownCount());
    if (leave == Leave::kNotOpened && WaitStopped()) note_ = "Opening stopped";
    // The table drew over the whole screen.
    browse_->Invalidate();
    // A table that was not opened leads back to the list just as one that was closed; only kEnd
    // ends the chooser.
    return leave == Leave::kEnd ? Leave::kEnd : Leave::kBack;
  }

  static constexpr int kWheelTables = 3;
  static constexpr int kNarrowScreen = 60;  // columns

  Value connection_;
  std::string file_;
  Value schema_;
  bool empty_ = false;
  std::shared_ptr<TBrowse> browse_;
  std::map<std::string, int64_t> counted_;
  std::string note_;  // what the last key did, until the next
};

}  // namespace

// Opens a schema rowset of its own, so looking a table up does not move one that a browse is
// using. There is no answer when the file has no tables, when the name is not among them, or when
// its entry states no number.
std::optional<int64_t> StatedRecords(const Value& connection, const std::string& table) {
  const Value schema = Send(connection, "OPENSCHEMA", {Value::Integer(kSchemaTables)});
  if (IsEmptyRecordset(schema)) return std::nullopt;
  for (Send(schema, "MOVEFIRST"); !IsTrue(Send(schema, "EOF")); Send(schema, "MOVENEXT")) {
    // Compares the whole name, since a plain field value may come cut and a long name would then
    // not match.
    if (WholeText(schema, kTableName) != table) continue;
    const Value stated = FieldValue(schema, kRowCount);
    if (stated.IsNumber()) return stated.Int();
    return std::nullopt;
  }
  return std::nullopt;
}

void ChooseTables(const Value& connection, const std::string& file) {
  Routine routine("CHOOSETABLES");
  TableChooser chooser(connection, file);
  chooser.Run();
}

}  // namespace clientes::tabla
