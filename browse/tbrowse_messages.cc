// The messages a browse answers by name: its methods, its properties with their assignment
// forms, and its public data members.
#include "browse/tbrowse.h"

namespace clientes {

namespace {

using Args = std::span<Value>;

// A missing argument reads as nil, so handlers can ask for any position without testing the count
// first. The reference points either into the caller's span or at the one static nil, so it
// outlives this call.
const Value& Arg(Args a, size_t i) {
  static const Value kNil;
  return i < a.size() ? a[i] : kNil;
}

// Missing and non-numeric arguments both come back as nullopt, which leaves the choice of default
// to the handler. Most handlers here follow with value_or(0), so for them a text argument and no
// argument mean the same as 0.
std::optional<int> IntArg(Args a, size_t i) {
  const Value& v = Arg(a, i);
  if (!v.IsNumber()) return std::nullopt;
  return static_cast<int>(v.Int());
}

// The cast is unchecked. It holds only because these handlers sit in the table that
// TBrowse::Methods hands out, so they must not be registered for another class of object.
TBrowse& Self(Object& o) { return static_cast<TBrowse&>(o); }
// The value made here shares ownership of the browse, which must therefore already be held by a
// shared_ptr when the message is answered.
Value SelfValue(Object& o) { return Value::MakeObject(o.shared_from_this()); }
Value Int(int n) { return Value::Integer(n); }

// A method that returns the browse.
template <TBrowse& (TBrowse::*Method)()>
Value Chain(Object& o, Args) {
  (Self(o).*Method)();
  // The reference that the method returns is dropped. The sender gets a shared handle to the same
  // browse, which lets sends be chained.
  return SelfValue(o);
}

// A public whole-number member: read it, or assign a number (other values are ignored).
template <int TBrowse::*Member>
Value ReadInt(Object& o, Args) {
  return Int(Self(o).*Member);
}
template <int TBrowse::*Member>
Value WriteInt(Object& o, Args a) {
  // The number goes straight into the member, with no range check, no move and no repaint. A
  // property that needs any of those goes through a setter of its own in the table, as _COLPOS
  // does with SetColPos.
  if (Arg(a, 0).IsNumber()) Self(o).*Member = static_cast<int>(Arg(a, 0).Int());
  // The answer is the value now held, not the argument. If the member is 5 and a text is assigned,
  // 5 stays and 5 is answered.
  return Int(Self(o).*Member);
}
template <bool TBrowse::*Member>
Value ReadBool(Object& o, Args) {
  return Value::Logical(Self(o).*Member);
}
template <bool TBrowse::*Member>
Value WriteBool(Object& o, Args a) {
  // Only a logical is accepted. A number such as 1 does not count as true and leaves the member as
  // it was.
  if (Arg(a, 0).IsLogical()) Self(o).*Member = Arg(a, 0).Bool();
  return Value::Logical(Self(o).*Member);
}
template <Value TBrowse::*Member>
Value ReadAny(Object& o, Args) {
  return Self(o).*Member;
}
template <Value TBrowse::*Member>
Value WriteAny(Object& o, Args a) {
  // There is no type test here, unlike in WriteInt and WriteBool. An assignment form sent without
  // an argument stores nil and so empties the member.
  Self(o).*Member = Arg(a, 0);
  return Arg(a, 0);
}

// Turns "no answer" into nil, so that COLWIDTH can tell a column without a width from one whose
// width is 0.
Value OptionalInt(const std::optional<int>& n) { return n ? Int(*n) : Value(); }

// The configuration mode by its number; a missing or unknown one is the full configuration.
TBrowse::ConfigureMode ModeArg(Args a, size_t i) {
  using Mode = TBrowse::ConfigureMode;
  switch (IntArg(a, i).value_or(0)) {
    case 1:
      return Mode::kColumnList;
    case 2:
      return Mode::kStale;
    case 3:
      return Mode::kFirstDisplay;
    default:
      return Mode::kFull;
  }
}

}  // namespace

// The table is built on the first call and then shared by all browses. The handlers therefore
// capture nothing and get the browse as their first parameter. Keys are in upper case, and an
// assignment form is the property's name with a leading underscore; a new property that can be
// assigned needs both entries.
const MethodTable* TBrowse::Methods() const {
  static const MethodTable table = {
      // Stabilisation and navigation.
      {"FORCESTABLE", Chain<&TBrowse::ForceStable>},
      {"STABILIZE", [](Object& o, Args) { return Value::Logical(Self(o).Stabilize()); }},
      {"DOWN", Chain<&TBrowse::Down>},
      {"UP", Chain<&TBrowse::Up>},
      {"PAGEDOWN", Chain<&TBrowse::PageDown>},
      {"PAGEUP", Chain<&TBrowse::PageUp>},
      {"GOTOP", Chain<&TBrowse::GoTop>},
      {"GOBOTTOM", Chain<&TBrowse::GoBottom>},
      {"RIGHT", Chain<&TBrowse::Right>},
      {"LEFT", Chain<&TBrowse::Left>},
      {"HOME", Chain<&TBrowse::Home>},
      {"END", Chain<&TBrowse::End>},
      {"PANLEFT", Chain<&TBrowse::PanLeft>},
      {"PANRIGHT", Chain<&TBrowse::PanRight>},
      {"PANHOME", Chain<&TBrowse::PanHome>},
      {"PANEND", Chain<&TBrowse::PanEnd>},
      {"REFRESHCURRENT", Chain<&TBrowse::RefreshCurrent>},
      {"REFRESHALL", Chain<&TBrowse::RefreshAll>},
      {"INVALIDATE", Chain<&TBrowse::Invalidate>},
      {"HILITE", Chain<&TBrowse::Hilite>},
      {"DEHILITE", Chain<&TBrowse::DeHilite>},
      {"MOVED",
       [](Object& o, Args a) {
         // MOVED(lClearHits = true, lForceHitsFalse = false)
         using Hits = TBrowse::HitFlags;
         // The two flags default in opposite ways. Clearing is on unless the first argument is a
         // logical false, while suppressing is off unless the second is a logical true.
         const bool clear = !Arg(a, 0).IsLogical() || Arg(a, 0).Bool();
         const bool suppress = Arg(a, 1).IsLogical() && Arg(a, 1).Bool();
         // Suppressing counts only together with clearing. MOVED(false, true) gives kKeep,
         // MOVED(true, true) gives kClearAndSuppress, and MOVED() gives kClear.
         Self(o).Moved(!clear ? Hits::kKeep : suppress ? Hits::kClearAndSuppress : Hits::kClear);
         return SelfValue(o);
       }},
      // Layout.
      {"CONFIGURE",
       [](Object& o, Args a) {
         // CONFIGURE without an argument reaches the default branch of ModeArg and so runs the
         // full configuration.
         Self(o).Configure(ModeArg(a, 0));
         return SelfValue(o);
       }},
      {"SETFROZENCOLS",
       [](Object& o, Args a) {
         // Only a logical true asks for the column window to be rearranged; without it the window
         // is left as it is. A missing column count is passed on as 0.
         const bool rearrange = Arg(a, 1).IsLogical() && Arg(a, 1).Bool();
         return Int(Self(o).SetFrozenCols(
             IntArg(a, 0).value_or(0),
             rearrange ? TBrowse::ColumnWindow::kShowCurrent : TBrowse::ColumnWindow::kLeave));
       }},
      {"LEFTDETERMINE", [](Object& o, Args) { return Int(Self(o).LeftDetermine()); }},
      {"HOWMANYCOL",
       [](Object& o, Args) {
         Self(o).HowManyCol();
         return SelfValue(o);
       }},
      // Columns.
      {"ADDCOLUMN",
       [](Object& o, Args a) {
         Self(o).AddColumn(Arg(a, 0));
         return SelfValue(o);
       }},
      {"INSCOLUMN",
       [](Object& o, Args a) { return Self(o).InsColumn(IntArg(a, 0).value_or(0), Arg(a, 1)); }},
      {"SETCOLUMN",
       [](Object& o, Args a) { return Self(o).SetColumn(IntArg(a, 0).value_or(0), Arg(a, 1)); }},
      {"GETCOLUMN", [](Object& o, Args a) { return Self(o).GetColumn(IntArg(a, 0).value_or(0)); }},
      {"COLWIDTH",
       [](Object& o, Args a) { return OptionalInt(Self(o).ColWidth(IntArg(a, 0).value_or(0))); }},
      {"DELCOLUMN", [](Object& o, Args a) { return Self(o).DelColumn(IntArg(a, 0).value_or(0)); }},
      {"COLCOUNT", [](Object& o, Args) { return Int(Self(o).ColCount()); }},
      {"COLORRECT",
       [](Object& o, Args a) {
         // These defaults stand for each position the caller leaves out or fills with something
         // other than a number. A list of {2, "x", 5} becomes {2, 0, 5, -1}: the text keeps the 0
         // and the absent fourth entry keeps the -1.
         std::array<int, 4> area{0, 0, -1, -1};
         if (Arg(a, 0).IsArray()) {
           const Array& list = *Arg(a, 0).Arr();
           // Both limits are needed: a short list must not be read past its end, and entries after
           // the fourth are ignored.
           for (size_t k = 0; k < area.size() && k < list.size(); ++k) {
             if (list[k].IsNumber()) area[k] = static_cast<int>(list[k].Int());
           }
         }
         Self(o).ColorRect(area, Arg(a, 1));
         return SelfValue(o);
       }},
      {"SETSTYLE",
       [](Object& o, Args a) { return Value::Logical(Self(o).SetStyle(Arg(a, 0), Arg(a, 1))); }},
      {"SETBORDER",
       [](Object& o, Args a) {
         Self(o).SetBorder(Arg(a, 0));
         return SelfValue(o);
       }},
      // Properties and their assignment forms.
      {"COLPOS", [](Object& o, Args) { return Int(Self(o).colPos()); }},
      {"_COLPOS", [](Object& o, Args a) { return Int(Self(o).SetColPos(Arg(a, 0))); }},
      {"ROWPOS", [](Object& o, Args) { return Int(Self(o).rowPos()); }},
      {"_ROWPOS", [](Object& o, Args a) { return Int(Self(o).SetRowPos(Arg(a, 0))); }},
      {"HITTOP", [](Object& o, Args) { return Value::Logical(Self(o).HitTop()); }},
      {"_HITTOP",
       [](Object& o, Args a) {
         // Any argument but a logical true is taken as false, so a wrong type or no argument
         // clears the flag. This differs from the members served by WriteBool, which ignore such
         // values.
         return Value::Logical(Self(o).SetHitTop(Arg(a, 0).IsLogical() && Arg(a, 0).Bool()));
       }},
      {"HITBOTTOM", [](Object& o, Args) { return Value::Logical(Self(o).HitBottom()); }},
      {"_HITBOTTOM",
       [](Object& o, Args a) {
         // Follows the same rule as _HITTOP: only a logical true sets the flag, and anything else
         // is passed on as false.
         return Value::Logical(Self(o).SetHitBottom(Arg(a, 0).IsLogical() && Arg(a, 0).Bool()));
       }},
      {"COLORSPEC", [](Object& o, Args) { return Value::String(Self(o).colorSpec()); }},
      {"_COLORSPEC",
       [](Object& o, Args a) { return Value::String(Self(o).SetColorSpec(Arg(a, 0))); }},
      {"COLSEP", [](Object& o, Args) { return Self(o).colSep(); }},
      {"_COLSEP", [](Object& o, Args a) { return Self(o).SetColSep(Arg(a, 0)); }},
      {"HEADSEP", [](Object& o, Args) { return Value::String(Self(o).headSep()); }},
      {"_HEADSEP", [](Object& o, Args a) { return Value::Logical(Self(o).SetHeadSep(Arg(a, 0))); }},
      {"FOOTSEP", [](Object& o, Args) { return Value::String(Self(o).footSep()); }},
      {"_FOOTSEP", [](Object& o, Args a) { return Value::Logical(Self(o).SetFootSep(Arg(a, 0))); }},
      {"FREEZE", [](Object& o, Args) { return Int(Self(o).freeze()); }},
      {"_FREEZE",
       [](Object& o, Args a) { return Int(Self(o).SetFreeze(IntArg(a, 0).value_or(0))); }},
      {"BORDER", [](Object& o, Args) { return Value::String(Self(o).border()); }},
      {"_BORDER",
       [](Object& o, Args a) {
         // Does the same as SETBORDER and answers the browse, whereas _COLORSPEC answers a text.
         // Code that uses the result of the assignment must not expect the border string.
         Self(o).SetBorder(Arg(a, 0));
         return SelfValue(o);
       }},
      {"NTOP", [](Object& o, Args) { return Int(Self(o).nTop()); }},
      {"_NTOP", [](Object& o, Args a) { return Int(Self(o).SetTop(IntArg(a, 0).value_or(0))); }},
      {"NLEFT", [](Object& o, Args) { return Int(Self(o).nLeft()); }},
      {"_NLEFT", [](Object& o, Args a) { return Int(Self(o).SetLeft(IntArg(a, 0).value_or(0))); }},
      {"NBOTTOM", [](Object& o, Args) { return Int(Self(o).nBottom()); }},
      {"_NBOTTOM",
       [](Object& o, Args a) { return Int(Self(o).SetBottom(IntArg(a, 0).value_or(0))); }},
      {"NRIGHT", [](Object& o, Args) { return Int(Self(o).nRight()); }},
      {"_NRIGHT",
       [](Object& o, Args a) { return Int(Self(o).SetRight(IntArg(a, 0).value_or(0))); }},
      // Public data members.
      {"AUTOLITE", ReadBool<&TBrowse::autoLite>},
      {"_AUTOLITE", WriteBool<&TBrowse::autoLite>},
      {"ALIGNLEFT", ReadBool<&TBrowse::alignLeft>},
      {"_ALIGNLEFT", WriteBool<&TBrowse::alignLeft>},
      {"STABLE", ReadBool<&TBrowse::stable>},
      {"_STABLE", WriteBool<&TBrowse::stable>},
      {"CARGO", ReadAny<&TBrowse::cargo>},
      {"_CARGO", WriteAny<&TBrowse::cargo>},
      {"GOTOPBLOCK", ReadAny<&TBrowse::goTopBlock>},
      {"_GOTOPBLOCK", WriteAny<&TBrowse::goTopBlock>},
      {"GOBOTTOMBLOCK", ReadAny<&TBrowse::goBottomBlock>},
      {"_GOBOTTOMBLOCK", WriteAny<&TBrowse::goBottomBlock>},
      {"SKIPBLOCK", ReadAny<&TBrowse::skipBlock>},
      {"_SKIPBLOCK", WriteAny<&TBrowse::skipBlock>},
      {"AKEYS", ReadAny<&TBrowse::aKeys>},
      {"_AKEYS", WriteAny<&TBrowse::aKeys>},
      {"LEFTVISIBLE", ReadInt<&TBrowse::leftVisible>},
      {"_LEFTVISIBLE", WriteInt<&TBrowse::leftVisible>},
      {"RIGHTVISIBLE", ReadInt<&TBrowse::rightVisible>},
      {"_RIGHTVISIBLE", WriteInt<&TBrowse::rightVisible>},
      {"ROWCOUNT", ReadInt<&TBrowse::rowCount>},
      {"_ROWCOUNT", WriteInt<&TBrowse::rowCount>},
      {"NROW", ReadInt<&TBrowse::nRow>},
      {"_NROW", WriteInt<&TBrowse::nRow>},
      {"NCOL", ReadInt<&TBrowse::nCol>},
      {"_NCOL", WriteInt<&TBrowse::nCol>},
      {"MCOLPOS", ReadInt<&TBrowse::mColpos>},
      {"_MCOLPOS", WriteInt<&TBrowse::mColpos>},
      {"MROWPOS", ReadInt<&TBrowse::mrowPos>},
      {"_MROWPOS", WriteInt<&TBrowse::mrowPos>},
      {"MESSAGE", [](Object& o, Args) { return Value::String(Self(o).message); }},
      {"_MESSAGE",
       [](Object& o, Args a) {
         // A value that is not a string leaves the message alone, and the answer below is then the
         // old text.
         if (Arg(a, 0).IsString()) Self(o).message = Arg(a, 0).Str();
         return Value::String(Self(o).message);
       }},
      {"ACOLUMNSSEP",
       [](Object& o, Args) {
         // A new array is built for each request, so changes the caller makes to it do not reach
         // aColumnsSep. The member has no assignment form, because RedrawHeaders rebuilds it
         // whenever the columns are laid out.
         Array list;
         for (int x : Self(o).aColumnsSep) list.push_back(Int(x));
         return Value::MakeArray(std::move(list));
       }},
  };
  // The table is static, so the pointer stays valid between calls and the caller must not free it.
  return &table;
}

}  // namespace clientes
