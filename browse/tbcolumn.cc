/*
 * Holds the settings of one browse column as dynamically typed values and offers them both to C++
 * callers and by message name through a method table. Most setters go through one type check that
 * ignores a value of the wrong type and returns the setting in force, so a refused assignment acts
 * as a read. The cargo and the colour list have rules of their own. A column is constructed first
 * and then given its heading and data block by New, which also creates the four style flags that
 * later calls read, change or extend.
 */
#include "browse/tbcolumn.h"

#include "browse/browse_errors.h"
#include "core/trace.h"

namespace clientes {

namespace {

// Builds a new array on each call. SetDefColor edits lists in place, so columns sharing one
// default array could change each other's colours.
Value DefaultColours() {
  return Value::MakeArray(
      Array{Value::Integer(1), Value::Integer(2), Value::Integer(1), Value::Integer(1)});
}

}  // namespace

TBColumn::TBColumn() : aDefColor(DefaultColours()) {}

// Running this again on a used column resets only what is assigned here: the head and foot
// separators, picture, colour, pre and post blocks and cargo keep their values. A nil heading
// becomes an empty string, while one of another wrong type, such as a number, becomes a single
// blank.
TBColumn& TBColumn::New(const Value& heading, const Value& block) {
  Routine r("TBCOLUMN:NEW");
  aDefColor = DefaultColours();
  cColSep = Value();
  nWidth = Value();
  if (heading.Type() == 'C') {
    cHeading = heading;
  } else if (heading.IsNil()) {
    cHeading = Value::String("");
  } else {
    cHeading = Value::String(" ");
  }
  cFooting = Value::String("");
  // Anything that is not a callback leaves the column with a nil block instead of raising an
  // error.
  bBlock = block.IsCallback() ? block : Value();
  aSetStyle.assign(4, false);
  return *this;
}

// 'kind' is the type letter the slot accepts: C, B or N in the calls below. Nil does not match
// them, so a setting cannot be cleared this way. The result refers to the slot itself and shows
// later changes to it.
const Value& TBColumn::SetValue(const Value& v, Value& slot, char kind) {
  Routine r("TBCOLUMN:SETVALUE");
  if (v.Type() == kind) slot = v;
  return slot;
}

const Value& TBColumn::Heading() const {
  Routine r("TBCOLUMN:HEADING");
  return cHeading;
}
const Value& TBColumn::Heading(const Value& v) {
  Routine r("TBCOLUMN:HEADING");
  return SetValue(v, cHeading, 'C');
}
const Value& TBColumn::Footing() const {
  Routine r("TBCOLUMN:FOOTING");
  return cFooting;
}
const Value& TBColumn::Footing(const Value& v) {
  Routine r("TBCOLUMN:FOOTING");
  return SetValue(v, cFooting, 'C');
}
const Value& TBColumn::ColSep() const {
  Routine r("TBCOLUMN:COLSEP");
  return cColSep;
}
// New leaves the separator nil; once a string is stored here, only another New makes it nil again.
const Value& TBColumn::ColSep(const Value& v) {
  Routine r("TBCOLUMN:COLSEP");
  return SetValue(v, cColSep, 'C');
}
const Value& TBColumn::HeadSep() const {
  Routine r("TBCOLUMN:HEADSEP");
  return cHeadSep;
}
const Value& TBColumn::HeadSep(const Value& v) {
  Routine r("TBCOLUMN:HEADSEP");
  return SetValue(v, cHeadSep, 'C');
}
const Value& TBColumn::FootSep() const {
  Routine r("TBCOLUMN:FOOTSEP");
  return cFootSep;
}
const Value& TBColumn::FootSep(const Value& v) {
  Routine r("TBCOLUMN:FOOTSEP");
  return SetValue(v, cFootSep, 'C');
}
const Value& TBColumn::Picture() const {
  Routine r("TBCOLUMN:PICTURE");
  return cPicture;
}
const Value& TBColumn::Picture(const Value& v) {
  Routine r("TBCOLUMN:PICTURE");
  return SetValue(v, cPicture, 'C');
}
const Value& TBColumn::Block() const {
  Routine r("TBCOLUMN:BLOCK");
  return bBlock;
}
const Value& TBColumn::Block(const Value& v) {
  Routine r("TBCOLUMN:BLOCK");
  return SetValue(v, bBlock, 'B');
}
const Value& TBColumn::ColorBlock() const {
  Routine r("TBCOLUMN:COLORBLOCK");
  return bColorBlock;
}
const Value& TBColumn::ColorBlock(const Value& v) {
  Routine r("TBCOLUMN:COLORBLOCK");
  return SetValue(v, bColorBlock, 'B');
}
const Value& TBColumn::PreBlock() const {
  Routine r("TBCOLUMN:PREBLOCK");
  return bPreBlock;
}
const Value& TBColumn::PreBlock(const Value& v) {
  Routine r("TBCOLUMN:PREBLOCK");
  return SetValue(v, bPreBlock, 'B');
}
const Value& TBColumn::PostBlock() const {
  Routine r("TBCOLUMN:POSTBLOCK");
  return bPostBlock;
}
const Value& TBColumn::PostBlock(const Value& v) {
  Routine r("TBCOLUMN:POSTBLOCK");
  return SetValue(v, bPostBlock, 'B');
}
const Value& TBColumn::Width() const {
  Routine r("TBCOLUMN:WIDTH");
  return nWidth;
}
// Only the type is checked, so zero and negative numbers are stored as they come.
const Value& TBColumn::Width(const Value& v) {
  Routine r("TBCOLUMN:WIDTH");
  return SetValue(v, nWidth, 'N');
}

const Value& TBColumn::Cargo() const {
  Routine r("TBCOLUMN:CARGO");
  return xCargo;
}
const Value& TBColumn::Cargo(const Value& v) {
  Routine r("TBCOLUMN:CARGO");
  // Takes a value of any type but nil, so a stored cargo can be replaced but not removed.
  if (!v.IsNil()) xCargo = v;
  return xCargo;
}

const Value& TBColumn::DefColor() const {
  Routine r("TBCOLUMN:DEFCOLOR");
  return aDefColor;
}
const Value& TBColumn::DefColor(const Value& v) {
  Routine r("TBCOLUMN:DEFCOLOR");
  SetDefColor(v);
  return aDefColor;
}

// Brings the list to exactly four entries by repeating from its start: {5} becomes {5, 5, 5, 5},
// {5, 6} becomes {5, 6, 5, 6} and {5, 6, 7} becomes {5, 6, 7, 5}. Longer lists are cut to four. A
// value that is not an array, or an empty one, leaves the colours as they were.
void TBColumn::SetDefColor(const Value& v) {
  Routine r("TBCOLUMN:SETDEFCOLOR");
  if (!v.IsArray() || v.Arr()->empty()) return;
  // A reference, not a copy: the array passed in is itself extended or cut before it is stored.
  Array& list = *v.Arr();
  switch (list.size()) {
    case 1:
      // The braces copy the entries before the insertion starts, so growing the list cannot
      // invalidate them.
      list.insert(list.end(), {list[0], list[0], list[0]});
      break;
    case 2:
      list.insert(list.end(), {list[0], list[1]});
      break;
    case 3:
      list.push_back(list[0]);
      break;
    default:
      list.resize(4);
      break;
  }
  aDefColor = v;
}

// Modes count from 1, so mode 1 is entry 0. Returns the flag as it was before the call; a flag
// that is not logical changes nothing and makes this a query.
bool TBColumn::SetStyle(const Value& mode, const Value& flag) {
  Routine r("TBCOLUMN:SETSTYLE");
  // A mode that is not a number becomes 0 and so takes the error path below.
  const int64_t n = mode.IsNumber() ? mode.Int() : 0;
  if (n < 1) {
    RaiseArrayAccessError();
    return false;
  }
  // Past the end there is no error, and the false returned looks the same as a flag that is off.
  if (static_cast<size_t>(n) > aSetStyle.size()) return false;
  const bool old = aSetStyle[static_cast<size_t>(n - 1)];
  if (flag.IsLogical()) aSetStyle[static_cast<size_t>(n - 1)] = flag.Bool();
  return old;
}

// Accepts only the next free number, so the list grows without gaps: after New has made four
// flags, 5 is accepted and then 6. The result tells whether the flag was added, not its value.
bool TBColumn::AddStyle(const Value& mode, const Value& flag) {
  Routine r("TBCOLUMN:ADDSTYLE");
  if (!mode.IsNumber() || !flag.IsLogical() ||
      mode.Int() != static_cast<int64_t>(aSetStyle.size()) + 1) {
    return false;
  }
  aSetStyle.push_back(flag.Bool());
  return true;
}

const MethodTable* TBColumn::Methods() const {
  // Each property answers its reading message (with an optional new value) and its
  // assignment form; both give the resulting value.
#define CLIENTES_COLUMN_PROPERTY(NAME, Method)             \
  {NAME,                                                   \
   [](Object& o, std::span<Value> a) -> Value {            \
     auto& c = static_cast<TBColumn&>(o);                  \
     return a.empty() ? c.Method() : c.Method(a[0]);       \
   }},                                                     \
  {                                                        \
    "_" NAME, [](Object& o, std::span<Value> a) -> Value { \
      return static_cast<TBColumn&>(o).Method(Arg(a, 0));  \
    }                                                      \
  }
  // Built on the first call and shared by all columns. Each macro use gives two entries, such as
  // HEADING and _HEADING. The handlers cast the receiver without a check, so it has to be a
  // TBColumn.
  static const MethodTable table = {
      CLIENTES_COLUMN_PROPERTY("HEADING", Heading),
      CLIENTES_COLUMN_PROPERTY("FOOTING", Footing),
      CLIENTES_COLUMN_PROPERTY("COLSEP", ColSep),
      CLIENTES_COLUMN_PROPERTY("HEADSEP", HeadSep),
      CLIENTES_COLUMN_PROPERTY("FOOTSEP", FootSep),
      CLIENTES_COLUMN_PROPERTY("PICTURE", Picture),
      CLIENTES_COLUMN_PROPERTY("BLOCK", Block),
      CLIENTES_COLUMN_PROPERTY("COLORBLOCK", ColorBlock),
      CLIENTES_COLUMN_PROPERTY("PREBLOCK", PreBlock),
      CLIENTES_COLUMN_PROPERTY("POSTBLOCK", PostBlock),
      CLIENTES_COLUMN_PROPERTY("WIDTH", Width),
      CLIENTES_COLUMN_PROPERTY("CARGO", Cargo),
      CLIENTES_COLUMN_PROPERTY("DEFCOLOR", DefColor),
      {"NEW",
       [](Object& o, std::span<Value> a) -> Value {
         auto& c = static_cast<TBColumn&>(o);
         c.New(Arg(a, 0), Arg(a, 1));
         // shared_from_this needs a column already owned by a shared_ptr, as TBColumnNew creates
         // it; the message then returns the same column, not a copy.
         return Value::MakeObject(c.shared_from_this());
       }},
      {"SETSTYLE",
       [](Object& o, std::span<Value> a) -> Value {
         return Value::Logical(static_cast<TBColumn&>(o).SetStyle(Arg(a, 0), Arg(a, 1)));
       }},
      {"ADDSTYLE",
       [](Object& o, std::span<Value> a) -> Value {
         return Value::Logical(static_cast<TBColumn&>(o).AddStyle(Arg(a, 0), Arg(a, 1)));
       }},
  };
#undef CLIENTES_COLUMN_PROPERTY
  return &table;
}

std::shared_ptr<TBColumn> TBColumnNew(const Value& heading, const Value& block) {
  Routine r("TBCOLUMNNEW");
  auto column = std::make_shared<TBColumn>();
  column->New(heading, block);
  return column;
}

}  // namespace clientes
