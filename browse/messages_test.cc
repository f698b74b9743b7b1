// The browse answering by name, and the routine trace seen by an error raised inside one of
// its callbacks.
#include <gtest/gtest.h>

#include "browse/browse_for_test.h"
#include "core/trace.h"

namespace clientes {
namespace {

using testing::g_raised;
using testing::MemorySource;

// Drives a browse over an in-memory source through Send, by message name and arguments, and checks
// the replies, the errors collected in g_raised and the trace frames active inside a column
// callback. Callbacks and columns are in place before the first stabilisation, and later
// expectations build on the row and flags that earlier sends left.
class MessagesTest : public testing::BrowseTest {};

TEST_F(MessagesTest, TheApplicationDrivesTheBrowseByName) {
  MemorySource source(5, testing::SampleField);
  Value browse = Value::MakeObject(TBrowseNew(0, 0, 24, 79));
  Send(browse, "_GOTOPBLOCK", {source.GoTopBlock()});
  Send(browse, "_gobottomblock", {source.GoBottomBlock()});
  Send(browse, "_SKIPBLOCK", {source.SkipBlock()});
  for (int k = 0; k < 6; ++k) {
    Send(browse, "ADDCOLUMN",
         {Value::MakeObject(TBColumnNew(Value::String("Columna " + std::to_string(k + 1)),
                                        source.FieldBlock(k)))});
  }
  EXPECT_EQ(Send(browse, "COLCOUNT").Int(), 6);
  EXPECT_EQ(Send(browse, "FORCESTABLE").Obj(), browse.Obj());
  EXPECT_EQ(Send(browse, "ROWCOUNT").Int(), 24);
  // Four passes walk from record 1 to record 5; the fifth finds no further record, so the row
  // stays 5 and HITBOTTOM turns true.
  for (int k = 0; k < 5; ++k) {
    Send(browse, "REFRESHCURRENT");
    Send(browse, "DOWN");
    Send(browse, "FORCESTABLE");
  }
  EXPECT_TRUE(Send(browse, "HITBOTTOM").Bool());
  EXPECT_FALSE(Send(browse, "_HITBOTTOM", {Value::Logical(false)}).Bool());
  EXPECT_FALSE(Send(browse, "HitBottom").Bool());
  EXPECT_FALSE(Send(browse, "HITTOP").Bool());
  EXPECT_EQ(Send(browse, "ROWPOS").Int(), 5);
  EXPECT_EQ(Send(browse, "_COLPOS", {Value::Integer(3)}).Int(), 3);  // stabilises at once
  EXPECT_TRUE(Send(browse, "STABLE").Bool());
  // "Calle Mayor 11" has 14 characters, more than the 9 of its heading. There is no column 7, so
  // the next query answers nil.
  EXPECT_EQ(Send(browse, "COLWIDTH", {Value::Integer(3)}).Int(), 14);
  EXPECT_TRUE(Send(browse, "COLWIDTH", {Value::Integer(7)}).IsNil());
  EXPECT_TRUE(Send(browse, "GOTOPBLOCK").IsCallback());
  EXPECT_EQ(Send(browse, "CLASSNAME").Str(), "TBROWSE");
  EXPECT_TRUE(g_raised.empty());

  // An unknown name is recorded as one error and Send still returns, so the test can look at it.
  Send(browse, "FROBNICATE");
  ASSERT_EQ(g_raised.size(), 1u);
  EXPECT_EQ(g_raised[0].sub_code, 1004);
}

TEST_F(MessagesTest, AnErrorInACallbackSeesTheRoutinesThatLedToIt) {
  std::vector<std::string> trace;  // the routines active at the first call after a clear
  MemorySource source(5, testing::SampleField);
  auto browse = MakeBrowse(source, 1);
  browse->ForceStable();
  auto reporting = TBColumnNew(Value::String("Roto"), MakeBlock("MAIN", [&](std::span<Value>) {
                                 if (trace.empty()) {
                                   for (const TraceFrame& f : TraceFrames())
                                     trace.push_back(f.name);
                                 }
                                 return Value::Integer(1);
                               }));
  browse->SetColumn(1, Value::MakeObject(reporting));
  // Drops whatever was recorded while the column was being set, so that the next call to the
  // callback fills the list; the emptiness test keeps later calls from adding to it.
  trace.clear();
  // The callback runs in the FORCESTABLE that follows, not here, as the outermost expected frame
  // shows.
  browse->RefreshCurrent();
  browse->ForceStable();
  EXPECT_EQ(trace,
            (std::vector<std::string>{"TBROWSE:FORCESTABLE", "TBROWSE:PERFORMSTABILIZATION",
                                      "TBROWSE:DRAWAROW", "TDATACACHE:GETCELL", "TDATACACHE:DBSKIP",
                                      "TDATACACHE:FILLROW", "(b)MAIN"}));
}

}  // namespace
}  // namespace clientes
