// The glue between a record set and a browse, on stand-ins that answer every message by name
// and note each one: the sends the skip adaptor, the positioning blocks, the columns and the
// key movements make, in their order, and what they answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/object.h"
#include "record_browse/key_movement.h"
#include "record_browse/recordset_source.h"

namespace clientes {
namespace {

// Notes every message it gets as "NAME" or "NAME(arg, ...)", an argument as its text, its
// number or its kind letter, and keeps what each assignment assigned.
class Noting : public Object {
 public:
  explicit Noting(std::vector<std::string>* sends) : sends_(sends) {}
  std::map<std::string, Value> assigned;

 protected:
  Value OnUnknownMessage(const std::string& name, std::span<Value> args) override {
    std::string send = name;
    for (size_t k = 0; k < args.size(); ++k) {
      const Value& arg = args[k];
      send += k == 0 ? "(" : ", ";
      send += arg.IsString()   ? arg.Str()
              : arg.IsNumber() ? std::to_string(arg.Int())
                               : std::string(1, arg.Type());
    }
    sends_->push_back(args.empty() ? send : send + ")");
    if (name.starts_with("_") && args.size() == 1) assigned[name.substr(1)] = args[0];
    return Answer(name, args);
  }
  virtual Value Answer(const std::string& /*name*/, std::span<Value> /*args*/) { return Value(); }

 private:
  std::vector<std::string>* sends_;
};

class NotedObject final : public Noting {
 public:
  using Noting::Noting;
  std::string ClassName() const override { return "NOTED"; }
};

// Records 1..count; position 0 is before the first (BOF), count + 1 after the last (EOF).
// Field k of record r holds r * 10 + k.
class FakeRecordset final : public Noting {
 public:
  FakeRecordset(std::vector<std::string>* sends, int count) : Noting(sends), count_(count) {}
  std::string ClassName() const override { return "RECORDSET"; }
  int position = 1;
  bool answers_nil = false;  // as a handler's substitute would

 private:
  Value Answer(const std::string& name, std::span<Value> args) override {
    if (answers_nil) return Value();
    if (name == "ABSOLUTEPOSITION") return Value::Integer(position);
    if (name == "EOF") return Value::Logical(position > count_);
    if (name == "BOF") return Value::Logical(position < 1);
    if (name == "MOVE")
      position = std::clamp<int>(position + static_cast<int>(args[0].Int()), 0, count_ + 1);
    if (name == "MOVEFIRST") position = 1;
    if (name == "MOVELAST") position = count_;
    if (name == "FIELDS") field_ = static_cast<int>(args[0].Int());
    if (name == "VALUE") return Value::Integer(position * 10 + field_);
    // The field object is the record set itself: VALUE then reads the field FIELDS chose.
    if (name == "FIELDS") return Value::MakeObject(shared_from_this());
    return Value();
  }
  int count_;
  int field_ = 0;
};

class RecordBrowse : public ::testing::Test {
 protected:
  std::vector<std::string> sends_;
  std::shared_ptr<FakeRecordset> fake_ = std::make_shared<FakeRecordset>(&sends_, 5);
  Value recordset_ = Value::MakeObject(fake_);
  Value browse_ = Value::MakeObject(std::make_shared<NotedObject>(&sends_));
};

TEST_F(RecordBrowse, TheSkipAdaptorPullsAMovePastAnEndBackAndCountsTheRecordsPassed) {
  struct Case {
    int from;
    int request;
    int64_t moved;
    int to;
    std::vector<std::string> sends;
  };
  const Case cases[] = {
      {2, 1, 1, 3, {"ABSOLUTEPOSITION", "MOVE(1)", "EOF", "BOF", "ABSOLUTEPOSITION"}},
      {4, 3, 1, 5, {"ABSOLUTEPOSITION", "MOVE(3)", "EOF", "MOVELAST", "BOF", "ABSOLUTEPOSITION"}},
      {5, 1, 0, 5, {"ABSOLUTEPOSITION", "MOVE(1)", "EOF", "MOVELAST", "BOF", "ABSOLUTEPOSITION"}},
      {2,
       -3,
       -1,
       1,
       {"ABSOLUTEPOSITION", "MOVE(-3)", "EOF", "BOF", "MOVEFIRST", "ABSOLUTEPOSITION"}},
      {1, 0, 0, 1, {"ABSOLUTEPOSITION", "MOVE(0)", "EOF", "BOF", "ABSOLUTEPOSITION"}},
  };
  for (const Case& c : cases) {
    fake_->position = c.from;
    sends_.clear();
    EXPECT_EQ(RecordsetSkip(recordset_, Value::Integer(c.request)), c.moved) << c.from << c.request;
    EXPECT_EQ(fake_->position, c.to) << c.from << " by " << c.request;
    EXPECT_EQ(sends_, c.sends) << c.from << " by " << c.request;
  }
  // Answers that are neither logical nor number count as false and 0.
  fake_->answers_nil = true;
  sends_.clear();
  EXPECT_EQ(RecordsetSkip(recordset_, Value::Integer(2)), 0);
  EXPECT_EQ(sends_, (std::vector<std::string>{"ABSOLUTEPOSITION", "MOVE(2)", "EOF", "BOF",
                                              "ABSOLUTEPOSITION"}));
}

TEST_F(RecordBrowse, ARecordsetOpensWithItsLockTypeAKeysetCursorAndItsConnection) {
  const Value connection = Value::MakeObject(std::make_shared<NotedObject>(&sends_));
  OpenRecordset(recordset_, connection, "Select * from Clientes", 3);
  EXPECT_EQ(sends_,
            (std::vector<std::string>{"_LOCKTYPE(3)", "_CURSORTYPE(1)", "ACTIVECONNECTION(O)",
                                      "_SOURCE(Select * from Clientes)", "OPEN"}));
}

// The positioning blocks and the columns over a record set, and over none (a record set
// without records): then they send nothing, the blocks give nil and the skip 0.
TEST_F(RecordBrowse, ThePositioningBlocksAndColumnsMoveAndReadTheRecordsetWhenThereIsOne) {
  for (const bool there_is_one : {true, false}) {
    SCOPED_TRACE(there_is_one ? "a record set" : "none");
    const RecordsetAt at = [&]() -> const Value* { return there_is_one ? &recordset_ : nullptr; };
    auto browse = std::make_shared<NotedObject>(&sends_);
    sends_.clear();
    AttachRecordset(Value::MakeObject(browse), "TEST", at);
    EXPECT_EQ(sends_,
              (std::vector<std::string>{"_GOBOTTOMBLOCK(B)", "_GOTOPBLOCK(B)", "_SKIPBLOCK(B)"}));
    const Value column = FieldColumn("TEST", "Saldo", at, 2);
    const Value shown = FieldColumn("TEST", "Saldo", at, 2, [](const Value& v) {
      return Value::String("<" + std::to_string(v.Int()) + ">");
    });
    EXPECT_EQ(Send(column, "HEADING").Str(), "Saldo");

    fake_->position = 3;
    sends_.clear();
    Value two[] = {Value::Integer(2)};
    const Value skipped = Eval(browse->assigned["SKIPBLOCK"], two);
    const Value read = Eval(Send(column, "BLOCK"));
    const Value read_shown = Eval(Send(shown, "BLOCK"));
    Eval(browse->assigned["GOBOTTOMBLOCK"]);
    const int after_bottom = fake_->position;
    Eval(browse->assigned["GOTOPBLOCK"]);
    if (there_is_one) {
      EXPECT_EQ(skipped.Int(), 2);
      EXPECT_EQ(read.Int(), 52);
      EXPECT_EQ(read_shown.Str(), "<52>");
      EXPECT_EQ(after_bottom, 5);
      EXPECT_EQ(fake_->position, 1);
      EXPECT_EQ(sends_, (std::vector<std::string>{"ABSOLUTEPOSITION", "MOVE(2)", "EOF", "BOF",
                                                  "ABSOLUTEPOSITION", "FIELDS(2)", "VALUE",
                                                  "FIELDS(2)", "VALUE", "MOVELAST", "MOVEFIRST"}));
    } else {
      EXPECT_EQ(skipped.Int(), 0);
      EXPECT_TRUE(read.IsNil());
      EXPECT_TRUE(read_shown.IsNil());
      EXPECT_EQ(fake_->position, 3);
      EXPECT_EQ(sends_, std::vector<std::string>{});
    }
  }
}

TEST_F(RecordBrowse, EachKeyOfABrowserMovesByItsMessageAfterRefreshCurrent) {
  const std::pair<int, const char*> moving[] = {
      {keys::kUp, "UP"},          {keys::kDown, "DOWN"},        {keys::kPgUp, "PAGEUP"},
      {keys::kLeft, "LEFT"},      {keys::kRight, "RIGHT"},      {keys::kPgDn, "PAGEDOWN"},
      {keys::kCtrlHome, "GOTOP"}, {keys::kCtrlEnd, "GOBOTTOM"},
  };
  for (const auto& [key, movement] : moving) {
    ASSERT_NE(MovementOfKey(key), nullptr) << key;
    EXPECT_STREQ(MovementOfKey(key), movement) << key;
  }
  for (const int key : {0, keys::kEsc, keys::kEnter, keys::kHome, keys::kEnd, keys::kCtrlLeft,
                        keys::kCtrlRight, keys::kTab, static_cast<int>('q')}) {
    EXPECT_EQ(MovementOfKey(key), nullptr) << key;
  }
  Navigate(browse_, "PAGEDOWN");
  EXPECT_EQ(sends_, (std::vector<std::string>{"REFRESHCURRENT", "PAGEDOWN"}));
}

}  // namespace
}  // namespace clientes
