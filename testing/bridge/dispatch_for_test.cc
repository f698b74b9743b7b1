/*
 * Drives automation objects by member name, as a late-bound client does, and turns their answers
 * into text that tests can compare. Create makes an object from its ProgID; Send, Invoke and Put
 * look a name up and call it through InvokeById. The Outcome they return owns the resulting
 * VARIANT and keeps the error texts and the attempts made. These three take over the arguments
 * given to them and clear them whether or not the call succeeds, while InvokeById leaves them to
 * its caller.
 */
#include "testing/bridge/dispatch_for_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/ado/register.h"
#include "platform/com/interfaces.h"
#include "platform/com/registry.h"
#include "platform/com/text_conversion.h"

namespace clientes::testing {

using namespace com;

Outcome::Outcome(Outcome&& other) noexcept
    : hr(other.hr),
      value(other.value),
      source(std::move(other.source)),
      description(std::move(other.description)),
      attempts(std::move(other.attempts)),
      attempt_hrs(std::move(other.attempt_hrs)) {
  // The VARIANT was copied bit by bit, so the source has to forget it, or both destructors would
  // free the same string or release the same object.
  VariantInit(&other.value);
}

Outcome::~Outcome() { VariantClear(&value); }

// Like the other readers below, a value of another type fails the test but still gives a harmless
// default, so the test can go on.
int32_t Outcome::Int() const {
  EXPECT_EQ(value.vt, VT_I4);
  return value.vt == VT_I4 ? value.lVal : 0;
}

bool Outcome::Bool() const {
  EXPECT_EQ(value.vt, VT_BOOL);
  return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

std::u16string Outcome::Text() const {
  EXPECT_EQ(value.vt, VT_BSTR);
  return value.vt == VT_BSTR ? std::u16string(BstrView(value.bstrVal)) : std::u16string();
}

ComPtr<IDispatch> Outcome::Object() const {
  EXPECT_EQ(value.vt, VT_DISPATCH);
  // The pointer returned holds its own reference, because the Outcome, often a temporary, releases
  // its one when it is destroyed.
  return value.vt == VT_DISPATCH ? ComPtr<IDispatch>::Retain(value.pdispVal) : nullptr;
}

namespace {

// Currency is a count of ten-thousandths: -12345 gives "-1.2345".
std::string CurrencyText(int64_t units) {
  const bool negative = units < 0;
  // Negated as unsigned, because the lowest int64 has no positive counterpart and negating it
  // signed would overflow.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : units;
  char text[40];
  std::snprintf(text, sizeof text, "%s%llu.%04llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 10000),
                static_cast<unsigned long long>(magnitude % 10000));
  return text;
}

// Divides the 96-bit integer by ten, word by word from the highest, each remainder being the next
// digit from the right. The loop runs at least once, so zero gives "0".
std::string DecimalText(const DECIMAL& d) {
  uint32_t words[3] = {static_cast<uint32_t>(d.Lo64), static_cast<uint32_t>(d.Lo64 >> 32), d.Hi32};
  std::string digits;
  do {
    uint64_t remainder = 0;
    for (int i = 2; i >= 0; --i) {
      // The remainder is below 10, so the quotient always fits back into 32 bits.
      const uint64_t part = remainder << 32 | words[i];
      words[i] = static_cast<uint32_t>(part / 10);
      remainder = part % 10;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + remainder));
  } while (words[0] != 0 || words[1] != 0 || words[2] != 0);
  while (digits.size() <= d.scale) digits.insert(digits.begin(), '0');
  // The digits were padded to one more than the scale, so one stands before the point: 5 with
  // scale 3 becomes "0005", then "0.005". Trailing zeros stay, so 1.50 and 1.5 differ.
  if (d.scale > 0) digits.insert(digits.end() - d.scale, '.');
  return ((d.sign & DECIMAL_NEG) ? "-" : "") + digits;
}

std::string DateText(double days) {
  // Whole seconds from 30 December 1899; the fraction of a negative date counts forward.
  const double whole_days = std::trunc(days);
  // The day keeps its sign but the time does not: -1.25 is day -1, 29 December 1899, at 06:00.
  const double fraction = std::fabs(days - whole_days);
  int64_t day = static_cast<int64_t>(whole_days);
  // Rounded, not cut, since a double seldom holds a second exactly: 45295.9999 has to show
  // 12:34:56, not 12:34:55.
  int64_t seconds = std::llround(fraction * 86400.0);
  if (seconds == 86400) {
    seconds = 0;
    day += days < 0 ? -1 : 1;
  }
  // civil_from_days (Howard Hinnant), from days since 1970-01-01.
  int64_t z = day - 25569 + 719468;
  // An era is 400 years, 146097 days, counted from 1 March of year 0; the shift for a negative z
  // makes the division round down. Day 2, for example, gives z 693901, era 4, doe 109513, yoe 299
  // and doy 306, which the steps below turn into 1900-01-01.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Months count from March, so mp 10 and 11 are January and February, and the next line adds the
  // year they have already entered.
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  char text[160];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

std::string VariantText(const VARIANT& v) {
  char number[64];
  switch (v.vt) {
    case VT_EMPTY:
      return "EMPTY";
    case VT_NULL:
      return "NULL";
    case VT_BOOL:
      return v.boolVal ? "BOOL 1" : "BOOL 0";
    case VT_UI1:
      return "UI1 " + std::to_string(v.bVal);
    case VT_I2:
      return "I2 " + std::to_string(v.iVal);
    case VT_I4:
      return "I4 " + std::to_string(v.lVal);
    case VT_I8:
      return "I8 " + std::to_string(v.llVal);
    case VT_R4:
      // Seven digits for a float and fifteen for a double hide noise in the last bits:
      // 0.30000000000000004 shows as 0.3.
      std::snprintf(number, sizeof number, "R4 %.7g", v.fltVal);
      return number;
    case VT_R8:
      std::snprintf(number, sizeof number, "R8 %.15g", v.dblVal);
      return number;
    case VT_CY:
      return "CY " + CurrencyText(v.cyVal.int64);
    case VT_DECIMAL:
      return "DECIMAL " + DecimalText(v.decVal);
    case VT_DATE:
      return "DATE " + DateText(v.date);
    case VT_BSTR:
      return "BSTR " + Utf16ToUtf8(BstrView(v.bstrVal));
    case VT_DISPATCH:
      return "DISPATCH";
    case VT_ARRAY | VT_UI1: {
      std::string text = "BYTES";
      const uint8_t* data = nullptr;
      // An empty array that starts at 0 has the upper bound -1 too; the loop then adds nothing and
      // the text is "BYTES" alone.
      int32_t upper = -1;
      SafeArrayGetUBound(v.parray, 1, &upper);
      SafeArrayAccessData(v.parray, reinterpret_cast<void**>(const_cast<uint8_t**>(&data)));
      for (int32_t i = 0; i <= upper; ++i) {
        std::snprintf(number, sizeof number, " %02x", data[i]);
        text += number;
      }
      SafeArrayUnaccessData(v.parray);
      return text;
    }
    default:
      return "VT " + std::to_string(v.vt);
  }
}

VARIANT I4(int32_t v) {
  VARIANT result{};
  result.vt = VT_I4;
  result.lVal = v;
  return result;
}

// The VARIANT owns the new string. Hand it over once only: Send, Invoke and Put free it, and a
// plain copy of the VARIANT shares the same string.
VARIANT Str(std::u16string_view text) {
  VARIANT result{};
  result.vt = VT_BSTR;
  result.bstrVal = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
  return result;
}

VARIANT Str(std::string_view utf8) { return Str(std::u16string_view(Utf8ToUtf16(utf8))); }

VARIANT Disp(IDispatch* object) {
  VARIANT result{};
  result.vt = VT_DISPATCH;
  result.pdispVal = object;
  // This reference belongs to the VARIANT and is released when it is cleared; the caller's own is
  // untouched.
  if (object != nullptr) object->AddRef();
  return result;
}

HRESULT InvokeById(IDispatch* object, DISPID dispid, uint16_t flags,
                   const std::vector<VARIANT>& args, VARIANT* result, EXCEPINFO* info) {
  // DISPPARAMS wants the arguments last first, so (a, b) is passed as {b, a}. These are plain
  // copies that share strings and objects with args, so they are not cleared here.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  // A put has to name its new value with this id. The name applies to the first entry of the
  // reversed list, so the value must be the last of args.
  DISPID named = DISPID_PROPERTYPUT;
  const bool put = flags == DISPATCH_PROPERTYPUT || flags == DISPATCH_PROPERTYPUTREF;
  DISPPARAMS params{reversed.data(), put ? &named : nullptr, static_cast<uint32_t>(args.size()),
                    put ? 1u : 0u};
  uint32_t arg_error = 0;
  return object->Invoke(dispid, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &params,
                        put ? nullptr : result, info, &arg_error);
}

namespace {

// One attempt on an already looked-up member; `args` stay owned by the caller.
void Attempt(IDispatch* object, DISPID dispid, uint16_t flags, std::vector<VARIANT>& args,
             Outcome& out) {
  EXCEPINFO info{};
  // Frees what an earlier attempt left before the value is written again.
  VariantClear(&out.value);
  out.hr = InvokeById(object, dispid, flags, args, &out.value, &info);
  out.source = Utf16ToUtf8(BstrView(info.bstrSource));
  out.description = Utf16ToUtf8(BstrView(info.bstrDescription));
  ClearExcepInfo(&info);
  // These two lists grow side by side, one entry per attempt, while hr, source and description
  // tell only of the latest.
  out.attempts.push_back(flags);
  out.attempt_hrs.push_back(out.hr);
}

// When the name is unknown, out.hr keeps the lookup's error and the list of attempts stays empty.
bool LookUp(IDispatch* object, std::string_view name, DISPID* dispid, Outcome& out) {
  const std::u16string wide = Utf8ToUtf16(name);
  const OLECHAR* names[] = {wide.c_str()};
  out.hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, dispid);
  return SUCCEEDED(out.hr);
}

void ClearAll(std::vector<VARIANT>& args) {
  for (VARIANT& v : args) VariantClear(&v);
}

}  // namespace

Outcome Invoke(IDispatch* object, std::string_view name, uint16_t flags,
               std::vector<VARIANT> args) {
  Outcome out;
  DISPID dispid = DISPID_UNKNOWN;
  if (LookUp(object, name, &dispid, out)) Attempt(object, dispid, flags, args, out);
  ClearAll(args);
  return out;
}

// The name alone does not say what kind of member it is, so the kinds are tried in turn until one
// succeeds: method, get, then, if there are arguments, put, with put by reference before it when
// the first argument is an object. If all fail, the Outcome carries the error of the last one.
Outcome Send(IDispatch* object, std::string_view name, std::vector<VARIANT> args) {
  Outcome out;
  DISPID dispid = DISPID_UNKNOWN;
  if (LookUp(object, name, &dispid, out)) {
    std::vector<uint16_t> order = {DISPATCH_METHOD, DISPATCH_PROPERTYGET};
    if (!args.empty()) {
      if (args.front().vt == VT_DISPATCH) order.push_back(DISPATCH_PROPERTYPUTREF);
      order.push_back(DISPATCH_PROPERTYPUT);
    }
    for (uint16_t flags : order) {
      Attempt(object, dispid, flags, args, out);
      if (SUCCEEDED(out.hr)) break;
    }
  }
  // Cleared only after the last attempt, since they all pass the same arguments.
  ClearAll(args);
  return out;
}

Outcome Put(IDispatch* object, std::string_view name, VARIANT value) {
  return Invoke(object, name, DISPATCH_PROPERTYPUT, {value});
}

namespace {

// Registers the classes and initialises OLE, once.
bool Ready() {
  // The static runs this once per process, at the first use. SUCCEEDED also accepts S_FALSE, the
  // answer when OLE was already initialised on the thread.
  static const bool ready = [] {
    RegisterDataAccessClasses();
    return SUCCEEDED(OleInitialize(nullptr));
  }();
  return ready;
}

}  // namespace

void RegisterDelivering(size_t characters) {
  // Ready goes first, so that its default registration cannot come after this one, at the next
  // Create.
  EXPECT_TRUE(Ready());
  RegisterDataAccessClasses({.delivered_field_length = characters});
}

// A failure is reported to the test and gives a null pointer, which the caller has to check, as
// OpenQuery does.
ComPtr<IDispatch> Create(std::string_view progid) {
  EXPECT_TRUE(Ready());
  const std::u16string wide = Utf8ToUtf16(progid);
  CLSID clsid{};
  ComPtr<IDispatch> object;
  EXPECT_EQ(CLSIDFromProgID(wide.c_str(), &clsid), S_OK) << progid;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, object.ReceiveVoid()),
            S_OK)
      << progid;
  return object;
}

// Returns the connection with the recordset, so that the caller keeps both alive. On failure the
// test is marked as failed and the objects come back as they are, so a caller that needs records
// checks State first.
OpenRecordset OpenQuery(std::string_view connection_string, std::string_view query) {
  OpenRecordset result{Create("adodb.connection"), Create("adodb.recordset")};
  if (!result.connection || !result.recordset) return result;
  Outcome open = Send(result.connection.Get(), "Open", {Str(connection_string)});
  if (FAILED(open.hr)) {
    ADD_FAILURE() << "Open " << connection_string << ": " << open.description;
    return result;
  }
  // In ADO's terms, lock type 3 is optimistic and cursor type 1 is keyset. Both are set before
  // Open, because they cannot be changed on an open recordset.
  EXPECT_EQ(Put(result.recordset.Get(), "LockType", I4(3)).hr, S_OK);
  EXPECT_EQ(Put(result.recordset.Get(), "CursorType", I4(1)).hr, S_OK);
  EXPECT_EQ(Send(result.recordset.Get(), "ActiveConnection", {Disp(result.connection.Get())}).hr,
            S_OK);
  EXPECT_EQ(Put(result.recordset.Get(), "Source", Str(query)).hr, S_OK);
  Outcome opened = Send(result.recordset.Get(), "Open");
  if (FAILED(opened.hr)) ADD_FAILURE() << "Open " << query << ": " << opened.description;
  return result;
}

// The provider is the same whatever the file: the round-trip check opens its SQLite and its Access
// file with this one string.
std::string ConnectionStringFor(std::string_view data_source) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + std::string(data_source) +
         ";Mode=ReadWrite|Share Deny None;Persist Security Info=False";
}

}  // namespace clientes::testing
