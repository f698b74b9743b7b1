/*
 * Shows a record set of values and counts as a browse of four columns: value, count, share and
 * bar. The constructor takes the first row's count as the longest bar's measure and builds the
 * columns; Run then repaints, reads a command and either moves the browse or returns how the sheet
 * was left. The column blocks read the widths and totals through the sheet object, so after a
 * change of screen size Relayout has to update those members and the columns together.
 */
#include "tabla/frequency_sheet.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "browse/tbcolumn.h"
#include "browse/tbrowse.h"
#include "console/console.h"
#include "core/object.h"
#include "core/trace.h"
#include "record_browse/key_movement.h"
#include "record_browse/recordset_source.h"
#include "tabla/field_display.h"
#include "tabla/help_screen.h"
#include "tabla/key_table.h"
#include "tabla/recordset_browse.h"
#include "tabla/screen_lines.h"

namespace clientes::tabla {
namespace {

constexpr int kCountWidth = 12;
constexpr int kShareWidth = 7;  // "100.00%"
constexpr int kLongestBar = 40;
constexpr int kShortestBar = 8;

// The blocks of one to eight eighths of a cell.
constexpr const char* kEighths[] = {"\xE2\x96\x8F", "\xE2\x96\x8E", "\xE2\x96\x8D", "\xE2\x96\x8C",
                                    "\xE2\x96\x8B", "\xE2\x96\x8A", "\xE2\x96\x89", "\xE2\x96\x88"};

// Anything that is not a number counts as 0, which gives an empty bar and a share of 0.00%.
int64_t CountOf(const Value& v) { return v.IsNumber() ? v.Int() : 0; }

// The column blocks capture `this`, so a sheet must stay where it was built, neither copied nor
// moved, while its browse is in use.
class FrequencySheet {
 public:
  FrequencySheet(const Value& groups, const std::string& table, const std::string& name, int type,
                 int64_t defined_size, int64_t total)
      : groups_(groups), table_(table), name_(name), total_(total) {
    empty_ = IsEmptyRecordset(groups_);
    if (!empty_) {
      Send(groups_, "MOVEFIRST");
      // The rows come greatest count first, so the first one gives the scale of all the bars.
      largest_ = CountOf(FieldValue(groups_, 1));
    }
    browse_ = RecordsetBrowse(0, groups_, empty_);
    const RecordsetAt at = RecordsetOf(groups_, empty_);
    fitting_width_ = ColumnWidth(type, defined_size, name);
    // Fit needs fitting_width_, and the heading and column widths below need what Fit works out.
    Fit();
    value_ = FieldColumn("TABLA", FittedText(name, value_width_), at, 0,
                         [this, type](const Value& v) { return CellValue(v, type, value_width_); });
    AddColumn(value_, value_width_);
    AddColumn(FieldColumn("TABLA", "Count", at, 1,
                          [](const Value& v) { return CellValue(v, ado::kBigInt, kCountWidth); }),
              kCountWidth);
    AddColumn(FieldColumn("TABLA", "%", at, 1,
                          [this](const Value& v) {
                            char text[32];
                            // One cell of kShareWidth is kept for the percent sign: 1 of 3 gives "
                            // 33.33%", seven cells. A total of 0 prints 0.00% instead of dividing
                            // by it.
                            std::snprintf(text, sizeof text, "%*.2f%%", kShareWidth - 1,
                                          total_ > 0 ? 100.0 * static_cast<double>(CountOf(v)) /
                                                           static_cast<double>(total_)
                                                     : 0.0);
                            return Value::String(text);
                          }),
              kShareWidth);
    bar_ = FieldColumn("TABLA", "", at, 1, [this](const Value& v) {
      return Value::String(FrequencyBar(CountOf(v), largest_, bar_width_));
    });
    AddColumn(bar_, bar_width_);
    browse_->SetFreeze(1);
  }

  SheetLeave Run() {
    CommandReader reader(Screen::kFrequency);
    for (;;) {
      DispBegin();
      // The size is compared on each turn, so a resize needs no case of its own: its key does
      // nothing below and the next turn lays the sheet out again.
      if (browse_->nBottom() != MaxRow() - 1 || browse_->nRight() != MaxCol()) Relayout();
      browse_->ForceStable();
      // The number of values is known once the last one has been met.
      if (browse_->HitBottom() && !empty_) values_ = Position(groups_);
      browse_->SetHitBottom(false);
      browse_->SetHitTop(false);
      ShowLine(MaxRow(), StatusText());
      DispEnd();
      browse_->Hilite();
      // No prefix has to be shown, as this screen has no prefixed keys.
      const CommandReader::Read read = reader.Next(nullptr);
      switch (read.command) {
        case Command::kEnd:
          return SheetLeave::kEnd;
        case Command::kBack:
          return SheetLeave::kBack;
        case Command::kOpen:
          // With no values there is no current record to keep, so Enter is ignored.
          if (!empty_) return SheetLeave::kKeepValue;
          break;
        case Command::kHelp:
          ShowHelp(Screen::kFrequency);
          browse_->Invalidate();
          break;
        default:
          if (read.key == 0) return SheetLeave::kEnd;  // no key can come any more
          if (TerminalCommand(read.command)) break;
          if (const char* movement = BrowseMovementOf(read.command)) {
            Navigate(Value::MakeObject(browse_), movement);
          }
          break;
      }
    }
  }

 private:
  void AddColumn(const Value& column, int width) {
    static_cast<TBColumn&>(*column.Obj()).Width(Value::Integer(width));
    browse_->AddColumn(column);
  }

  // The counts and shares always fit: the values take their width, or what leaves the bars
  // kShortestBar cells, and the bars the room left, up to kLongestBar cells.
  void Fit() {
    // On 80 columns the room is 80 - 12 - 7 - 4 = 57. Values that want 60 cells get 49 and leave 8
    // for the bars; values that want 10 get them all, and the bars stop at 40. std::clamp requires
    // fitting_width_ to be at least 1.
    const int room = MaxCol() + 1 - kCountWidth - kShareWidth - 4;
    value_width_ = std::clamp(room - kShortestBar, 1, fitting_width_);
    bar_width_ = std::clamp(room - value_width_, 1, kLongestBar);
  }

  // The window fills the screen above the status line, and the columns the room.
  void Relayout() {
    browse_->SetBottom(MaxRow() - 1);
    browse_->SetRight(MaxCol());
    Fit();
    auto& value = static_cast<TBColumn&>(*value_.Obj());
    value.Width(Value::Integer(value_width_));
    // Cut afresh from the full name, so a heading shortened on a narrow screen grows back on a
    // wider one.
    value.Heading(Value::String(FittedText(name_, value_width_)));
    static_cast<TBColumn&>(*bar_.Obj()).Width(Value::Integer(bar_width_));
    browse_->Configure();
    browse_->SetFreeze(1);
  }

  std::string StatusText() const {
    std::string text = " " + table_ + ": " + name_ + ", counted  \xE2\x94\x82 ";
    if (empty_) return text + "no values  \xE2\x94\x82 Esc back";
    text += "value " + std::to_string(Position(groups_));
    if (values_ > 0) text += " of " + std::to_string(values_);
    text += " (" + std::to_string(total_) + " records)";
    return text + "  \xE2\x94\x82 Enter keep its records  \xE2\x94\x82 Esc back";
  }

  Value groups_;
  std::string table_;
  std::string name_;
  int64_t total_;
  // Stays 0 for an empty record set, for which FrequencyBar gives no bar.
  int64_t largest_ = 0;
  int64_t values_ = 0;     // 0 until known
  // Set once from the field's type, size and name; it caps value_width_ at each layout.
  int fitting_width_ = 0;  // the values' own width
  int value_width_ = 0;
  int bar_width_ = 0;
  Value value_;
  Value bar_;
  bool empty_ = false;
  std::shared_ptr<TBrowse> browse_;
};

}  // namespace

std::string FrequencyBar(int64_t count, int64_t largest, int width) {
  if (count <= 0 || largest <= 0 || width <= 0) return "";
  // The bar is measured in eighths of a cell. For 1 against 3 in 8 cells, (1 * 8 * 8 + 1) / 3 = 21
  // eighths: two full blocks and one of five eighths. A count equal to `largest` fills exactly
  // `width` cells, and a greater one would run past them, so `largest` has to be the maximum.
  const auto eighths = std::max<int64_t>(
      1, (count * width * 8 + largest / 2) / largest);  // rounded, a sliver at least
  std::string bar;
  for (int64_t full = eighths / 8; full > 0; --full) bar += kEighths[7];
  // kEighths starts at one eighth, hence the - 1: a rest of 5 is at index 4.
  if (eighths % 8 != 0) bar += kEighths[eighths % 8 - 1];
  return bar;
}

SheetLeave BrowseFrequencies(const Value& groups, const std::string& table, const std::string& name,
                             int type, int64_t defined_size, int64_t total) {
  Routine routine("BROWSEFREQUENCIES");
  FrequencySheet sheet(groups, table, name, type, defined_size, total);
  return sheet.Run();
}

}  // namespace clientes::tabla
