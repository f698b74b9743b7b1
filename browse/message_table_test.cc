// Every message of the browse's method table, sent by name with typical arguments: each
// case checks the answer and what the message reached, so a name bound to the wrong method
// or an argument converted the wrong way fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browse/browse_for_test.h"

namespace clientes {
namespace {

using testing::BrowseInternals;
using testing::g_raised;
using testing::MemorySource;

// Adds nothing to the base fixture, because each case builds its own Scene.
class MessageTableTest : public testing::BrowseTest {};

Value Int(int n) { return Value::Integer(n); }
Value Text(const char* s) { return Value::String(s); }
Value Logical(bool l) { return Value::Logical(l); }
Value Ints(std::initializer_list<int> list) {
  Array a;
  for (int n : list) a.push_back(Int(n));
  return Value::MakeArray(std::move(a));
}
// A block that answers 'text', to tell a block assigned by name from the source's.
Value Answering(const char* text) {
  // The block keeps the pointer, not a copy of the characters, so the text must outlive it; the
  // callers pass literals. Arguments given to the block are ignored.
  return MakeBlock("TEST", [text](std::span<Value>) { return Value::String(text); });
}

// One browse per case: window rows 2..13, columns 3..32 (every edge a different number),
// six columns over 100 records, stabilised once. Columns 1 and 2 (10 and 9 wide) are all
// that fit; column 3 is 14 wide.
struct Scene {
  // Members are built in this order and destroyed in reverse: the source outlives the browse that
  // calls it, and the browse exists before b and in refer to it. Column reads stay out of the log,
  // so the expected logs hold only T, B and s moves.
  MemorySource source{100, testing::SampleField, /*log_columns=*/false};
  std::vector<Value> columns;
  // A reference, so the value handed to the constructor must outlive the scene. The test declares
  // it ahead of its loop.
  const Value& fresh;  // a column of no browse yet
  // Twelve rows less one heading line leave 11 data rows, and columns 3 to 32 give 30 screen
  // columns. The expected row counts and widths below start from these numbers.
  std::shared_ptr<TBrowse> browse = std::make_shared<TBrowse>(2, 3, 13, 32);
  TBrowse& b = *browse;
  BrowseInternals in{*browse};
  Value answer;  // what the message answered

  explicit Scene(const Value& fresh_column) : fresh(fresh_column) {
    // The blocks are assigned before the first AddColumn, which already runs a layout pass.
    b.skipBlock = source.SkipBlock();
    b.goTopBlock = source.GoTopBlock();
    b.goBottomBlock = source.GoBottomBlock();
    for (int k = 1; k <= 6; ++k) {
      // The scene keeps its own handle on the columns in their original order, so Show can still
      // name one after the browse has moved, replaced or deleted it.
      columns.push_back(Value::MakeObject(
          TBColumnNew(Value::String("Columna " + std::to_string(k)), source.FieldBlock(k - 1))));
      b.AddColumn(columns.back());
    }
    b.ForceStable();
  }

  // The current column n, stabilised (the columns scroll to show it).
  void OnColumn(int n) { b.SetColPos(Int(n)); }
  // The current row n, stabilised.
  void OnRow(int n) {
    // SetRowPos only records the move, so the stabilisation has to be asked for. SetColPos
    // stabilises by itself, which is why OnColumn needs no second step.
    b.SetRowPos(Int(n));
    b.ForceStable();
  }
  bool Is(const Value& v, const Value& object) const {
    // Compares identity, not contents: two columns built alike are different here. Both kinds are
    // checked before Obj is called.
    return v.IsObject() && object.IsObject() && v.Obj() == object.Obj();
  }
  int Attr(int row, int col) const { return Screen().At(row, col).attr; }

  // An answer as text: nil, 3, true, "text", {1, 2}, self, column 2, new column, block.
  std::string Show(const Value& v) const {
    if (v.IsNil()) return "nil";
    if (v.IsNumber()) return std::to_string(v.Int());
    if (v.IsLogical()) return v.Bool() ? "true" : "false";
    if (v.IsString()) return "\"" + v.Str() + "\"";
    if (v.IsCallback()) return "block";
    if (v.IsArray()) {
      std::string text = "{";
      // The text starts as "{" with size 1, so the comma is left out only before the first item.
      // Items go through Show again, which handles nested arrays and objects.
      for (const Value& item : *v.Arr()) text += (text.size() > 1 ? ", " : "") + Show(item);
      return text + "}";
    }
    // Objects are recognised by identity, and an unknown one becomes "object". A message that
    // answers the wrong object therefore fails with a readable name.
    if (Is(v, Value::MakeObject(browse))) return "self";
    if (Is(v, fresh)) return "new column";
    for (size_t k = 0; k < columns.size(); ++k) {
      // The number is the column's original place, not its present one: after an insertion at 1,
      // position 2 of the browse shows "column 1".
      if (Is(v, columns[k])) return "column " + std::to_string(k + 1);
    }
    return "object";
  }
};

TEST_F(MessageTableTest, EveryMessageReachesWhatItNames) {
  // The one new column serves the whole table, both as an argument and as the identity that Show
  // looks for.
  const Value fresh = Value::MakeObject(TBColumnNew(Text("Nueva"), Answering("n")));
  using Step = std::function<void(Scene&)>;
  struct Case {
    const char* name;
    std::vector<Value> args;
    Step arrange;  // after the first stabilisation; none: the stable browse on row 1
    std::string want_answer;
    Step check;  // what the message reached
  };
  // Columns 1 to 3 would need 10 + 1 + 9 + 1 + 14 = 35 of the 30 screen columns with their
  // separators. Columns 2 and 3 need 24, so going to column 3 scrolls column 1 away.
  const Step column_3 = [](Scene& s) { s.OnColumn(3); };  // columns 2..3 on screen
  const Step column_2_of_2_3 = [](Scene& s) {
    s.OnColumn(3);
    // Moving left from column 3 keeps columns 2 and 3 on screen with column 2 current, so END has
    // somewhere to go. Stabilising lets END start from a settled browse.
    s.b.Left();
    s.b.ForceStable();
  };
  const auto expect_columns = [](Scene& s, int col, int left, int right, bool frame) {
    // These values are read straight after the message, before any stabilisation. That is why
    // PANHOME still shows 3 as the right column although the left one is already 1.
    EXPECT_EQ(s.b.colPos(), col);
    EXPECT_EQ(s.b.leftVisible, left);
    EXPECT_EQ(s.b.rightVisible, right);
    EXPECT_EQ(s.in.lRedrawFrame(), frame);
  };
  const Case cases[] = {
      // Stabilisation.
      {"FORCESTABLE", {}, [](Scene& s) { s.b.Down(); }, "self",
       [](Scene& s) {
         EXPECT_TRUE(s.b.stable);
         EXPECT_EQ(s.b.rowPos(), 2);
         // Down only recorded the move, so its one-record skip reaches the source here, during the
         // stabilisation.
         EXPECT_EQ(s.source.Take(), "s1");
       }},
      {"STABILIZE", {}, [](Scene& s) { s.b.RefreshAll(); }, "false",  // one row of eleven
       [](Scene& s) { EXPECT_FALSE(s.b.stable); }},
      // Vertical movements: recorded for the next stabilisation.
      {"DOWN", {}, nullptr, "self",
       [](Scene& s) {
         EXPECT_EQ(s.in.nRecsToSkip(), 1);
         EXPECT_FALSE(s.b.stable);
       }},
      {"UP", {}, nullptr, "self", [](Scene& s) { EXPECT_EQ(s.in.nRecsToSkip(), -1); }},
      {"PAGEDOWN", {}, nullptr, "self",
       [](Scene& s) {
         // From row 1 it takes 10 records to reach the window's last row and 11 more for the next
         // window: 10 + 11 = 21, from record 1 to record 22.
         EXPECT_EQ(s.in.nRecsToSkip(), 21);  // to row 1 of the next window of 11
         EXPECT_TRUE(s.in.lPaintBottomUp());
       }},
      {"PAGEUP", {}, nullptr, "self",
       [](Scene& s) {
         // A whole window back is recorded although the browse already stands on the first record.
         // The request is not limited at this point, just as UP records -1.
         EXPECT_EQ(s.in.nRecsToSkip(), -11);
         EXPECT_FALSE(s.in.lPaintBottomUp());
       }},
      {"GOTOP", {}, [](Scene& s) { s.OnRow(5); }, "self",
       [](Scene& s) {
         // The source is moved at once, not at the next stabilisation, and then asked for a skip
         // of zero. Starting from row 5 makes the new row position of 1 a real change.
         EXPECT_EQ(s.source.Take(), "T s0");
         EXPECT_EQ(s.in.nNewRowPos(), 1);
         EXPECT_TRUE(s.in.lForceHitsFalse());
       }},
      {"GOBOTTOM", {}, nullptr, "self",
       [](Scene& s) {
         // After the jump to the last record the source goes back 10, to the first record of a
         // full window of 11. The 10 records still to skip lead back to the last one, on row 11.
         EXPECT_EQ(s.source.Take(), "B s-10");
         EXPECT_EQ(s.in.nRecsToSkip(), 10);
         EXPECT_EQ(s.in.nNewRowPos(), 11);
       }},
      // Horizontal movements, from column 3 of columns 2..3 on screen unless said.
      {"RIGHT", {}, column_3, "self", [&](Scene& s) { expect_columns(s, 4, 3, 4, true); }},
      {"LEFT", {}, column_3, "self", [&](Scene& s) { expect_columns(s, 2, 2, 3, false); }},
      {"HOME", {}, column_3, "self", [&](Scene& s) { expect_columns(s, 2, 2, 3, true); }},
      {"END", {}, column_2_of_2_3, "self", [&](Scene& s) { expect_columns(s, 3, 2, 3, true); }},
      {"PANLEFT", {}, column_3, "self", [&](Scene& s) { expect_columns(s, 2, 1, 2, true); }},
      {"PANRIGHT", {}, column_3, "self", [&](Scene& s) { expect_columns(s, 3, 3, 4, true); }},
      {"PANHOME", {}, column_3, "self", [&](Scene& s) { expect_columns(s, 1, 1, 3, true); }},
      {"PANEND", {}, column_3, "self",
       [](Scene& s) {
         // The left column is not checked here, only that the last column is current and is the
         // rightmost on screen.
         EXPECT_EQ(s.b.colPos(), 6);
         EXPECT_EQ(s.b.rightVisible, 6);
       }},
      // Refresh.
      {"REFRESHCURRENT", {}, nullptr, "self",
       [](Scene& s) {
         std::vector<char> marks(11, 0);
         // The marks are indexed from 0, so element 0 is data row 1. Only that row is marked and
         // dropped from the cache; the other rows keep their data.
         marks[0] = 1;
         EXPECT_EQ(s.in.aRedraw(), marks);
         EXPECT_FALSE(s.in.oDataCache().HoldsRow(1));
         EXPECT_TRUE(s.in.oDataCache().HoldsRow(2));
         EXPECT_FALSE(s.b.stable);
       }},
      {"REFRESHALL", {}, nullptr, "self",
       [](Scene& s) {
         EXPECT_EQ(s.in.aRedraw(), std::vector<char>(11, 1));
         // The cached rows are dropped, so the data must be read again, while the frame stays as
         // it is. INVALIDATE below is the opposite: the data is kept and the frame is repainted.
         EXPECT_TRUE(s.in.CacheInvalid());
         EXPECT_FALSE(s.in.lRedrawFrame());
       }},
      {"INVALIDATE", {}, nullptr, "self",
       [](Scene& s) {
         EXPECT_EQ(s.in.aRedraw(), std::vector<char>(11, 1));
         EXPECT_FALSE(s.in.CacheInvalid());
         EXPECT_TRUE(s.in.lRedrawFrame());
       }},
      // Painting of the current cell, at screen row 3 (data row 1) and column 8.
      {"HILITE", {}, [](Scene& s) { s.b.DeHilite(); }, "self",
       [](Scene& s) {
         // 112 is 7 * 16 + 0, the reverse of the normal attribute 7, matching the pairs N/W and
         // W/N. The case removes the highlight first, since the stable browse already shows it.
         EXPECT_EQ(s.Attr(3, 8), 112);
         EXPECT_EQ(s.b.nRow, 3);
         // Columns 1 and 2 with their separator take 10 + 1 + 9 = 20 of 30. Half of the 10 left
         // over goes before them, so column 1 starts at 3 + 5 = 8, and its separator stands at 8 +
         // 10 = 18.
         EXPECT_EQ(s.b.nCol, 8);
       }},
      {"DEHILITE", {}, nullptr, "self", [](Scene& s) { EXPECT_EQ(s.Attr(3, 8), 7); }},
      // Moved(lClearHits = true, lForceHitsFalse = false).
      {"MOVED", {}, [](Scene& s) { s.b.SetHitTop(true); }, "self",
       [](Scene& s) {
         EXPECT_FALSE(s.b.HitTop());
         EXPECT_FALSE(s.in.lForceHitsFalse());
         EXPECT_FALSE(s.b.stable);
         EXPECT_EQ(s.Attr(3, 8), 7);  // the current cell in its normal colours
       }},
      {"MOVED", {Logical(false)}, [](Scene& s) { s.b.SetHitTop(true); }, "self",
       [](Scene& s) {
         // With false as the first argument the hit flag survives, but the browse still becomes
         // unstable.
         EXPECT_TRUE(s.b.HitTop());
         EXPECT_FALSE(s.b.stable);
       }},
      {"MOVED", {Logical(true), Logical(true)}, [](Scene& s) { s.b.SetHitTop(true); }, "self",
       [](Scene& s) {
         EXPECT_FALSE(s.b.HitTop());
         EXPECT_TRUE(s.in.lForceHitsFalse());
       }},
      // Layout, after a heading separator made the layout stale.
      {"CONFIGURE", {}, [](Scene& s) { s.b.SetHeadSep(Text("-")); }, "self",
       [](Scene& s) {
         EXPECT_TRUE(s.in.lConfigured());
         // The separator takes one of the 11 data rows and moves the first one down, so the row
         // count drops to 10 and nRowData rises from 2 to 3.
         EXPECT_EQ(s.b.rowCount, 10);
         EXPECT_EQ(s.in.nRowData(), 3);
         EXPECT_TRUE(s.in.CacheInvalid());
       }},
      {"CONFIGURE", {Int(1)}, [](Scene& s) { s.b.SetHeadSep(Text("-")); }, "self",
       [](Scene& s) {
         EXPECT_FALSE(s.in.lConfigured());  // a column list change stops at the row count
         EXPECT_EQ(s.b.rowCount, 10);
         // The row count is already the new one while this offset is still the old one, so the two
         // do not match until a fuller pass has run.
         EXPECT_EQ(s.in.nRowData(), 2);
       }},
      {"CONFIGURE", {Int(2)}, [](Scene& s) { s.b.SetHeadSep(Text("-")); }, "self",
       [](Scene& s) {
         EXPECT_TRUE(s.in.lConfigured());
         EXPECT_EQ(s.in.nRowData(), 3);
         EXPECT_TRUE(s.in.CacheInvalid());  // the new row count took a new cache
         EXPECT_EQ(s.source.Take(), "");    // no column callback
       }},
      {"SETFROZENCOLS", {Int(1)}, nullptr, "1", [](Scene& s) { EXPECT_EQ(s.b.freeze(), 1); }},
      {"LEFTDETERMINE", {}, [](Scene& s) { s.b.rightVisible = 4; }, "3",
       [](Scene& s) { EXPECT_EQ(s.b.leftVisible, 1); }},  // only computed
      {"HOWMANYCOL", {},
       [](Scene& s) {
         s.OnColumn(3);
         // Only the left edge is moved by hand; the right edge is still 3 and has to be worked
         // out. Column 4 fits beside column 3, but a fifth would need at least 14 + 1 + 9 + 1 + 9
         // = 34 of 30.
         s.b.leftVisible = 3;
       },
       "self",
       [](Scene& s) {
         EXPECT_EQ(s.b.leftVisible, 3);
         EXPECT_EQ(s.b.rightVisible, 4);
       }},
      // Columns.
      {"ADDCOLUMN", {fresh}, nullptr, "self",
       [](Scene& s) {
         EXPECT_EQ(s.b.ColCount(), 7);
         EXPECT_EQ(s.Show(s.b.GetColumn(7)), "new column");
       }},
      {"INSCOLUMN", {Int(1), fresh}, nullptr, "new column",
       [](Scene& s) {
         // The inserting message answers the column it was given, unlike SETCOLUMN and DELCOLUMN,
         // which answer the column that left the list.
         EXPECT_EQ(s.b.ColCount(), 7);
         EXPECT_EQ(s.Show(s.b.GetColumn(1)), "new column");
         EXPECT_EQ(s.Show(s.b.GetColumn(2)), "column 1");
       }},
      {"SETCOLUMN", {Int(2), fresh}, nullptr, "column 2",
       [](Scene& s) {
         EXPECT_EQ(s.b.ColCount(), 6);
         EXPECT_EQ(s.Show(s.b.GetColumn(2)), "new column");
       }},
      {"GETCOLUMN", {Int(3)}, nullptr, "column 3", nullptr},
      {"COLWIDTH", {Int(3)}, nullptr, "14", nullptr},
      {"DELCOLUMN", {Int(2)}, nullptr, "column 2",
       [](Scene& s) {
         EXPECT_EQ(s.b.ColCount(), 5);
         EXPECT_EQ(s.Show(s.b.GetColumn(2)), "column 3");
       }},
      {"COLCOUNT", {}, nullptr, "6", nullptr},
      // Rows 1..3 of column 2 take the pairs {3, 4}.
      {"COLORRECT", {Ints({1, 2, 3, 2}), Ints({3, 4})}, nullptr, "self",
       [](Scene& s) {
         // The rectangle reads as top, left, bottom, right. The checks take both end rows of
         // column 2 and a cell on either side, so a swap of rows and columns would show.
         TDataCache& cache = s.in.oDataCache();
         EXPECT_EQ(s.Show(cache.GetCellColor(1, 2)), "{3, 4}");
         EXPECT_EQ(s.Show(cache.GetCellColor(3, 2)), "{3, 4}");
         EXPECT_EQ(s.Show(cache.GetCellColor(1, 1)), "nil");
         EXPECT_EQ(s.Show(cache.GetCellColor(2, 3)), "nil");
         EXPECT_TRUE(s.b.stable);  // painted at once
       }},
      {"SETSTYLE", {Int(1), Logical(true)}, nullptr, "true", nullptr},
      {"SETSTYLE", {Int(0), Logical(true)}, nullptr, "false", nullptr},
      {"SETBORDER", {Text("12345678")}, nullptr, "self",
       [](Scene& s) {
         EXPECT_EQ(s.b.border(), "12345678");
         // The outer edge stays where it was set; only the inner top moves down by one for the
         // frame.
         EXPECT_EQ(s.b.nTop(), 2);
         EXPECT_EQ(s.in.nwTop(), 3);  // inside the frame
       }},
      // Properties and their assignment forms.
      {"COLPOS", {}, column_3, "3", nullptr},
      {"_COLPOS", {Int(2)}, nullptr, "2",
       [](Scene& s) {
         EXPECT_EQ(s.b.colPos(), 2);
         EXPECT_TRUE(s.b.stable);  // stabilised at once
       }},
      {"ROWPOS", {}, [](Scene& s) { s.OnRow(4); }, "4", nullptr},
      {"_ROWPOS", {Int(5)}, nullptr, "5", [](Scene& s) { EXPECT_EQ(s.in.nRecsToSkip(), 4); }},
      {"_ROWPOS", {Int(99)}, nullptr, "1", [](Scene& s) { EXPECT_EQ(s.in.nRecsToSkip(), 0); }},
      {"HITTOP", {}, [](Scene& s) { s.b.SetHitTop(true); }, "true", nullptr},
      {"HITBOTTOM", {}, [](Scene& s) { s.b.SetHitTop(true); }, "false", nullptr},
      {"HITBOTTOM", {}, [](Scene& s) { s.b.SetHitBottom(true); }, "true", nullptr},
      {"_HITTOP", {Logical(true)}, nullptr, "true",
       [](Scene& s) {
         EXPECT_TRUE(s.b.HitTop());
         // The opposite flag is checked too, so a name bound to the other flag's writer would not
         // pass.
         EXPECT_FALSE(s.b.HitBottom());
       }},
      {"_HITTOP", {Int(1)}, [](Scene& s) { s.b.SetHitTop(true); }, "false",
       [](Scene& s) { EXPECT_FALSE(s.b.HitTop()); }},  // only true is true
      {"_HITBOTTOM", {Logical(true)}, nullptr, "true",
       [](Scene& s) {
         EXPECT_TRUE(s.b.HitBottom());
         EXPECT_FALSE(s.b.HitTop());
       }},
      {"COLORSPEC", {}, nullptr, "\"W/N,N/W,N/N,N/N,N/W\"", nullptr},
      {"_COLORSPEC", {Text("W/B,B/W")}, nullptr, "\"W/B,B/W\"",
       [](Scene& s) {
         EXPECT_EQ(s.b.colorSpec(), "W/B,B/W");
         // A real colour change makes the layout stale. The empty text in the next case is ignored
         // and leaves it configured.
         EXPECT_FALSE(s.in.lConfigured());
       }},
      {"_COLORSPEC", {Text("")}, nullptr, "\"W/N,N/W,N/N,N/N,N/W\"",
       [](Scene& s) { EXPECT_TRUE(s.in.lConfigured()); }},
      {"COLSEP", {}, nullptr, "\" \"", nullptr},
      {"_COLSEP", {Text(" | ")}, nullptr, "\" | \"",
       [](Scene& s) { EXPECT_EQ(s.Show(s.b.colSep()), "\" | \""); }},
      {"HEADSEP", {},
       [](Scene& s) {
         // Both separators are set, to different texts, so a reader bound to the wrong one gives
         // the wrong answer.
         s.b.SetHeadSep(Text("="));
         s.b.SetFootSep(Text("~"));
       },
       "\"=\"", nullptr},
      {"FOOTSEP", {},
       [](Scene& s) {
         s.b.SetHeadSep(Text("="));
         s.b.SetFootSep(Text("~"));
       },
       "\"~\"", nullptr},
      {"_HEADSEP", {Text("-")}, nullptr, "true",
       [](Scene& s) {
         EXPECT_EQ(s.b.headSep(), "-");
         EXPECT_EQ(s.b.footSep(), "");
       }},
      {"_FOOTSEP", {Text("_")}, nullptr, "true",
       [](Scene& s) {
         EXPECT_EQ(s.b.footSep(), "_");
         EXPECT_EQ(s.b.headSep(), "");
       }},
      {"FREEZE", {}, [](Scene& s) { s.b.SetFreeze(1); }, "1", nullptr},
      {"_FREEZE", {Int(2)}, nullptr, "2", [](Scene& s) { EXPECT_EQ(s.b.freeze(), 2); }},
      {"BORDER", {}, [](Scene& s) { s.b.SetBorder(Text("12345678")); }, "\"12345678\"", nullptr},
      {"_BORDER", {Text("abcdefgh")}, nullptr, "self",
       [](Scene& s) { EXPECT_EQ(s.b.border(), "abcdefgh"); }},
      {"NTOP", {}, nullptr, "2", nullptr},
      {"NLEFT", {}, nullptr, "3", nullptr},
      {"NBOTTOM", {}, nullptr, "13", nullptr},
      {"NRIGHT", {}, nullptr, "32", nullptr},
      {"_NTOP", {Int(4)}, nullptr, "4",
       [](Scene& s) {
         EXPECT_EQ(s.b.nTop(), 4);
         // The row count follows at once, without a stabilisation: rows 4 to 13 are 10, less the
         // heading line.
         EXPECT_EQ(s.b.rowCount, 9);
       }},
      {"_NLEFT", {Int(5)}, nullptr, "5",
       [](Scene& s) {
         EXPECT_EQ(s.b.nLeft(), 5);
         // Both edges count: 32 - 5 + 1 = 28.
         EXPECT_EQ(s.in.nVisWidth(), 28);
       }},
      {"_NBOTTOM", {Int(10)}, nullptr, "10",
       [](Scene& s) {
         EXPECT_EQ(s.b.nBottom(), 10);
         // Rows 2 to 10 are 9, and the heading takes one.
         EXPECT_EQ(s.b.rowCount, 8);
       }},
      {"_NRIGHT", {Int(40)}, nullptr, "40",
       [](Scene& s) {
         EXPECT_EQ(s.b.nRight(), 40);
         EXPECT_EQ(s.in.nVisWidth(), 38);
       }},
      // Public data members.
      {"AUTOLITE", {}, [](Scene& s) { s.b.autoLite = false; }, "false", nullptr},
      {"_AUTOLITE", {Logical(false)}, nullptr, "false",
       [](Scene& s) { EXPECT_FALSE(s.b.autoLite); }},
      {"_AUTOLITE", {Int(0)}, nullptr, "true",  // a value of another kind is ignored
       [](Scene& s) { EXPECT_TRUE(s.b.autoLite); }},
      {"ALIGNLEFT", {}, [](Scene& s) { s.b.alignLeft = true; }, "true", nullptr},
      {"_ALIGNLEFT", {Logical(true)}, nullptr, "true",
       [](Scene& s) { EXPECT_TRUE(s.b.alignLeft); }},
      {"STABLE", {}, [](Scene& s) { s.b.Down(); }, "false", nullptr},
      {"_STABLE", {Logical(false)}, nullptr, "false", [](Scene& s) { EXPECT_FALSE(s.b.stable); }},
      {"CARGO", {}, [](Scene& s) { s.b.cargo = Text("x"); }, "\"x\"", nullptr},
      {"_CARGO", {Int(5)}, nullptr, "5", [](Scene& s) { EXPECT_EQ(s.Show(s.b.cargo), "5"); }},
      // The blocks read are the source's: calling them moves it.
      {"GOTOPBLOCK", {}, nullptr, "block",
       [](Scene& s) {
         // Telling that the answer is a block is not enough, so it is called. The T it leaves in
         // the log proves it is the top block and not one of its neighbours.
         Eval(s.answer);
         EXPECT_EQ(s.source.Take(), "T");
       }},
      {"GOBOTTOMBLOCK", {}, nullptr, "block",
       [](Scene& s) {
         Eval(s.answer);
         EXPECT_EQ(s.source.Take(), "B");
       }},
      {"SKIPBLOCK", {}, nullptr, "block",
       [](Scene& s) {
         // The argument span needs a value that lives in a variable for the length of the call.
         // The log then shows the number that arrived.
         Value one = Int(1);
         Eval(s.answer, std::span<Value>(&one, 1));
         EXPECT_EQ(s.source.Take(), "s1");
       }},
      {"_GOTOPBLOCK", {Answering("top")}, nullptr, "block",
       [](Scene& s) { EXPECT_EQ(s.Show(Eval(s.b.goTopBlock)), "\"top\""); }},
      {"_GOBOTTOMBLOCK", {Answering("bottom")}, nullptr, "block",
       [](Scene& s) { EXPECT_EQ(s.Show(Eval(s.b.goBottomBlock)), "\"bottom\""); }},
      {"_SKIPBLOCK", {Answering("skip")}, nullptr, "block",
       [](Scene& s) { EXPECT_EQ(s.Show(Eval(s.b.skipBlock)), "\"skip\""); }},
      {"AKEYS", {}, [](Scene& s) { s.b.aKeys = Ints({7}); }, "{7}", nullptr},
      {"_AKEYS", {Ints({8})}, nullptr, "{8}", [](Scene& s) { EXPECT_EQ(s.Show(s.b.aKeys), "{8}"); }},
      {"LEFTVISIBLE", {}, column_3, "2", nullptr},
      {"RIGHTVISIBLE", {}, column_3, "3", nullptr},
      {"_LEFTVISIBLE", {Int(4)}, nullptr, "4", [](Scene& s) { EXPECT_EQ(s.b.leftVisible, 4); }},
      {"_LEFTVISIBLE", {Text("4")}, nullptr, "1", [](Scene& s) { EXPECT_EQ(s.b.leftVisible, 1); }},
      {"_RIGHTVISIBLE", {Int(5)}, nullptr, "5", [](Scene& s) { EXPECT_EQ(s.b.rightVisible, 5); }},
      {"ROWCOUNT", {}, nullptr, "11", nullptr},
      {"_ROWCOUNT", {Int(5)}, nullptr, "5", [](Scene& s) { EXPECT_EQ(s.b.rowCount, 5); }},
      {"NROW", {}, nullptr, "3", nullptr},
      {"NCOL", {}, nullptr, "8", nullptr},
      {"_NROW", {Int(7)}, nullptr, "7", [](Scene& s) { EXPECT_EQ(s.b.nRow, 7); }},
      {"_NCOL", {Int(9)}, nullptr, "9", [](Scene& s) { EXPECT_EQ(s.b.nCol, 9); }},
      {"MCOLPOS", {}, [](Scene& s) { s.b.mColpos = 70; }, "70", nullptr},
      {"MROWPOS", {}, [](Scene& s) { s.b.mrowPos = 80; }, "80", nullptr},
      {"_MCOLPOS", {Int(71)}, nullptr, "71", [](Scene& s) { EXPECT_EQ(s.b.mColpos, 71); }},
      {"_MROWPOS", {Int(81)}, nullptr, "81", [](Scene& s) { EXPECT_EQ(s.b.mrowPos, 81); }},
      {"MESSAGE", {}, [](Scene& s) { s.b.message = "hola"; }, "\"hola\"", nullptr},
      {"_MESSAGE", {Text("adios")}, nullptr, "\"adios\"",
       [](Scene& s) { EXPECT_EQ(s.b.message, "adios"); }},
      {"ACOLUMNSSEP", {}, nullptr, "{18}", nullptr},  // the blank between columns 1 and 2
  };
  for (const Case& c : cases) {
    // A new scene for each case keeps what one message changed from reaching the next.
    Scene s(fresh);
    std::string call = std::string(c.name) + "(";
    // The trace names the message with its arguments as Show writes them, for example INSCOLUMN(1,
    // new column), which tells apart cases that send the same name.
    for (const Value& arg : c.args) call += (call.back() == '(' ? "" : ", ") + s.Show(arg);
    SCOPED_TRACE(call + ")");
    if (c.arrange) c.arrange(s);
    // Drops what the set-up and the arranging step logged, so the check sees only the calls made
    // by the message itself.
    s.source.Take();
    // The table is constant, so the message works on its own copy of the arguments.
    std::vector<Value> args = c.args;
    // The answer is kept in the scene because some checks go on to call the block it holds.
    s.answer = Send(Value::MakeObject(s.browse), c.name, args);
    EXPECT_EQ(s.Show(s.answer), c.want_answer);
    if (c.check) c.check(s);
    EXPECT_TRUE(g_raised.empty()) << g_raised.size() << " errors raised";
    // The list is shared between cases: without this, one unexpected error would make the
    // following cases fail too.
    g_raised.clear();
  }
}

}  // namespace
}  // namespace clientes
