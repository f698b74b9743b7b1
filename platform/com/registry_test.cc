/*
 * Exercises the registry through its public functions, with a fixture that initialises OLE and
 * registers one class around each test. Objects from that class report to a counter in the
 * fixture, which must be back at zero at the end, so a lost or surplus reference shows up as a
 * failure. The registry is shared by the whole process, so a test that changes the initialisation
 * count restores it before it returns.
 */
#include "platform/com/registry.h"

#include <gtest/gtest.h>

#include "testing/com/tracked_object_for_test.h"

namespace clientes::com {
namespace {

// These CLSIDs differ only in their last byte, so a lookup has to compare the whole value to tell
// them apart.
constexpr CLSID kConnection = {0x0C0E0C7, 0x1, 0x2, {0, 0, 0, 0, 0, 0, 0, 0x11}};
constexpr CLSID kUnregistered = {0x0C0E0C7, 0x1, 0x2, {0, 0, 0, 0, 0, 0, 0, 0x99}};

// A second class that needs no constructor arguments, so FactoryOf can make it without the
// fixture's counter.
class EmptyDispatch : public NameTableDispatch {};

class Registry : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    // The pointer from MakeCom is a temporary: its reference goes at the end of the statement,
    // leaving only the one QueryInterface added. When QueryInterface refuses the interface, the
    // object dies here.
    RegisterClass("Test.Connection", kConnection, [this](const IID& iid, void** object) {
      return MakeCom<TrackedDispatch>(&live_)->QueryInterface(iid, object);
    });
  }
  void TearDown() override {
    // The factory captures this fixture and the registry outlives it, so the class must go before
    // the fixture does. The result is ignored because a test may already have displaced the class.
    UnregisterClass(kConnection);
    OleUninitialize();
    // Checked after OleUninitialize, which drops the references still held by the running-object
    // table.
    EXPECT_EQ(live_, 0);
  }
  int live_ = 0;
};

TEST_F(Registry, ProgIdLookupIgnoresCase) {
  for (const char16_t* progid : {u"Test.Connection", u"test.connection", u"TEST.CONNECTION"}) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_EQ(clsid, kConnection);
  }
}

TEST_F(Registry, UnknownProgIdAndBadClassText) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"Test.Missing", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"{not a guid}", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"Test.Connection", &clsid), CO_E_CLASSSTRING);
  std::string text = GuidToString(kConnection);
  // The text form of a GUID is plain ASCII, so widening it character by character gives valid
  // UTF-16.
  ASSERT_EQ(CLSIDFromString(std::u16string(text.begin(), text.end()).c_str(), &clsid), S_OK);
  EXPECT_EQ(clsid, kConnection);
}

TEST_F(Registry, CreatesRegisteredClasses) {
  ComPtr<IDispatch> object;
  ASSERT_EQ(
      CoCreateInstance(kConnection, nullptr, CLSCTX_SERVER, IID_IDispatch, object.ReceiveVoid()),
      S_OK);
  EXPECT_TRUE(object);
  EXPECT_EQ(live_, 1);
  object.Reset();
  EXPECT_EQ(live_, 0);
}

// Each row breaks one condition and leaves the others valid, so the expected code can come from
// one check only. The last row passes all of the registry's checks and fails inside the factory.
TEST_F(Registry, CreationRefusals) {
  struct Case {
    CLSID clsid;
    bool outer;
    uint32_t context;
    IID iid;
    HRESULT expected;
  };
  int outer_live = 0;
  auto outer = MakeCom<TrackedUnknown>(&outer_live);
  const Case cases[] = {
      {kUnregistered, false, CLSCTX_SERVER, IID_IDispatch, REGDB_E_CLASSNOTREG},
      {kConnection, true, CLSCTX_SERVER, IID_IDispatch, CLASS_E_NOAGGREGATION},
      {kConnection, false, 0, IID_IDispatch, E_INVALIDARG},
      {kConnection, false, CLSCTX_SERVER, IID_IEnumVARIANT, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    // Starts as a non-null pointer, so the check for nullptr below proves that CoCreateInstance
    // cleared it.
    void* object = &outer_live;
    EXPECT_EQ(CoCreateInstance(c.clsid, c.outer ? outer.Get() : nullptr, c.context, c.iid, &object),
              c.expected);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(CoCreateInstance(kConnection, nullptr, CLSCTX_SERVER, IID_IDispatch, nullptr),
            E_POINTER);
}

// The count goes from 1 in SetUp to 2, then 1, then 0; the extra call leaves it at 0, and the last
// OleInitialize brings it back to 1.
TEST_F(Registry, NeedsInitialisationAndCountsIt) {
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  OleUninitialize();
  OleUninitialize();  // back to none
  void* object = nullptr;
  // The class is still registered at this point; the initialisation check answers before the
  // lookup is made.
  EXPECT_EQ(CoCreateInstance(kConnection, nullptr, CLSCTX_SERVER, IID_IDispatch, &object),
            CO_E_NOTINITIALIZED);
  IUnknown* running = nullptr;
  EXPECT_EQ(GetActiveObject(kConnection, nullptr, &running), CO_E_NOTINITIALIZED);
  OleUninitialize();                        // an extra call is ignored
  ASSERT_EQ(OleInitialize(nullptr), S_OK);  // for TearDown
}

TEST_F(Registry, RunningObjects) {
  IUnknown* found = nullptr;
  EXPECT_EQ(GetActiveObject(kConnection, nullptr, &found), MK_E_UNAVAILABLE);
  EXPECT_EQ(found, nullptr);

  auto object = MakeCom<TrackedDispatch>(&live_);
  uint32_t token = 0;
  ASSERT_EQ(RegisterActiveObject(object->AsUnknown(), kConnection, ACTIVEOBJECT_STRONG, &token),
            S_OK);
  // One reference is held by the test and one by the table. GetActiveObject adds a third, which
  // the test must release itself.
  EXPECT_EQ(object->RefCount(), 2u);
  ASSERT_EQ(GetActiveObject(kConnection, nullptr, &found), S_OK);
  EXPECT_EQ(found, object->AsUnknown());
  found->Release();
  EXPECT_EQ(GetActiveObject(kUnregistered, nullptr, &found), MK_E_UNAVAILABLE);

  ASSERT_EQ(RevokeActiveObject(token, nullptr), S_OK);
  EXPECT_EQ(object->RefCount(), 1u);
  EXPECT_EQ(RevokeActiveObject(token, nullptr), E_INVALIDARG);
  EXPECT_EQ(GetActiveObject(kConnection, nullptr, &found), MK_E_UNAVAILABLE);

  // The last OleUninitialize releases what is still registered.
  ASSERT_EQ(RegisterActiveObject(object->AsUnknown(), kConnection, 0, &token), S_OK);
  // Leaves the table as the only owner, so the object survives until the last OleUninitialize
  // below.
  object.Reset();
  EXPECT_EQ(live_, 1);
  OleUninitialize();
  EXPECT_EQ(live_, 0);
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
}

TEST_F(Registry, RegistrationReplacesAndUnregisters) {
  constexpr CLSID kOther = {0x0C0E0C7, 0x1, 0x2, {0, 0, 0, 0, 0, 0, 0, 0x22}};
  // Same ProgID in another case but a new CLSID: the match on the folded name alone must evict the
  // fixture's class, so kConnection can no longer be created.
  ASSERT_EQ(RegisterClass("TEST.CONNECTION", kOther, FactoryOf<EmptyDispatch>()), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"test.connection", &clsid), S_OK);
  EXPECT_EQ(clsid, kOther);  // the ProgID now names the new class
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(kConnection, nullptr, CLSCTX_SERVER, IID_IDispatch, &object),
            REGDB_E_CLASSNOTREG);
  ComPtr<IDispatch> made;
  EXPECT_EQ(
      CoCreateInstance(kOther, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, made.ReceiveVoid()),
      S_OK);
  EXPECT_EQ(UnregisterClass(kOther), S_OK);
  EXPECT_EQ(UnregisterClass(kOther), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(RegisterClass("", kOther, FactoryOf<EmptyDispatch>()), E_INVALIDARG);
}

}  // namespace
}  // namespace clientes::com
