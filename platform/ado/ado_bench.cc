// Figures of the data-access objects on a fresh 1,000,000-row demo database.
//
//   ado_bench [rows] [benchmark flags]
//
// Makes the demo database with demo/make-demo in a temporary directory (1,000,000 rows
// unless told otherwise), then prints:
//   open_movefirst_ms   connection Open, the record set's sends up to Open, and MoveFirst,
//                       timed in a fresh process of its own
//   peak_rss_mb         that process's peak resident memory (getrusage ru_maxrss), in all
// and times, at the first and at the last record, through IDispatch with the member's
// DISPID looked up once: Move(1) with Move(-1) back (per move), AbsolutePosition read,
// reading a field of the current record, and stepping to a record not yet read and reading
// its six fields, as the browse does for a new row.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ado/register.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/registry.h"
#include "platform/com/text_conversion.h"
#include "testing/bridge/dispatch_for_test.h"

namespace clientes {
namespace {

using namespace com;
using testing::I4;
using testing::Str;

ComPtr<IDispatch> Create(const char16_t* progid) {
  CLSID clsid{};
  ComPtr<IDispatch> object;
  if (FAILED(CLSIDFromProgID(progid, &clsid)) ||
      FAILED(
          CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, object.ReceiveVoid()))) {
    std::fprintf(stderr, "cannot create the data-access objects\n");
    std::exit(1);
  }
  return object;
}

DISPID IdOf(IDispatch* object, const char16_t* name) {
  DISPID id = DISPID_UNKNOWN;
  object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
  return id;
}

// One Invoke; the caller clears `result` and owns `args` (in the caller's order).
HRESULT Call(IDispatch* object, DISPID id, uint16_t flags, std::vector<VARIANT> args,
             VARIANT* result) {
  EXCEPINFO info{};
  const HRESULT hr = testing::InvokeById(object, id, flags, args, result, &info);
  if (FAILED(hr)) {
    std::fprintf(stderr, "call failed: %s\n", Utf16ToUtf8(BstrView(info.bstrDescription)).c_str());
    std::exit(1);
  }
  ClearExcepInfo(&info);
  for (VARIANT& v : args) VariantClear(&v);
  return hr;
}

// The application's connection and record set, opened on the customer table and moved to
// the first record.
struct Customers {
  ComPtr<IDispatch> connection = Create(u"adodb.connection");
  ComPtr<IDispatch> records = Create(u"adodb.recordset");

  explicit Customers(const std::filesystem::path& file) {
    VARIANT ignored{};
    Call(connection.Get(), IdOf(connection.Get(), u"Open"), DISPATCH_METHOD,
         {Str(std::string_view(testing::ConnectionStringFor(file.string())))}, &ignored);
    IDispatch* r = records.Get();
    Call(r, IdOf(r, u"LockType"), DISPATCH_PROPERTYPUT, {I4(3)}, nullptr);
    Call(r, IdOf(r, u"CursorType"), DISPATCH_PROPERTYPUT, {I4(1)}, nullptr);
    Call(r, IdOf(r, u"ActiveConnection"), DISPATCH_PROPERTYPUTREF,
         {testing::Disp(connection.Get())}, nullptr);
    Call(r, IdOf(r, u"Source"), DISPATCH_PROPERTYPUT, {Str(u"Select * from Clientes")}, nullptr);
    Call(r, IdOf(r, u"Open"), DISPATCH_METHOD, {}, &ignored);
    Call(r, IdOf(r, u"MoveFirst"), DISPATCH_METHOD, {}, &ignored);
  }
};

// Runs in a process of its own: times opening the customer table and reports the peak
// resident memory.
int OpenOnly(const std::filesystem::path& file) {
  OleInitialize(nullptr);
  RegisterDataAccessClasses();
  const auto start = std::chrono::steady_clock::now();
  { Customers customers(file); }
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("open_movefirst_ms %.1f\npeak_rss_mb %.1f\n", elapsed.count(),
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  OleUninitialize();
  return 0;
}

struct Members {
  IDispatch* records;
  DISPID move, absolute_position, fields, value;
};

void MoveTo(const Members& m, int32_t position) {
  Call(m.records, m.absolute_position, DISPATCH_PROPERTYPUT, {I4(position)}, nullptr);
}

void MoveBy(const Members& m, int32_t rows) {
  VARIANT ignored{};
  Call(m.records, m.move, DISPATCH_METHOD, {I4(rows)}, &ignored);
}

void ReadField(const Members& m, int32_t k, benchmark::State* state = nullptr) {
  VARIANT field{};
  Call(m.records, m.fields, DISPATCH_PROPERTYGET, {I4(k)}, &field);
  VARIANT value{};
  Call(field.pdispVal, m.value, DISPATCH_PROPERTYGET, {}, &value);
  if (state) benchmark::DoNotOptimize(value.vt);
  VariantClear(&value);
  VariantClear(&field);
}

void RegisterAt(const Members& m, const char* where, int32_t position, int32_t last) {
  const std::string at = std::string("/") + where;
  // From the last record the pair goes back first, so it stays on records.
  const int32_t step = position == last ? -1 : 1;
  benchmark::RegisterBenchmark(("Move" + at).c_str(), [=](benchmark::State& state) {
    MoveTo(m, position);
    for (auto _ : state) {
      MoveBy(m, step);
      MoveBy(m, -step);
    }
    state.SetItemsProcessed(state.iterations() * 2);
  });
  benchmark::RegisterBenchmark(("AbsolutePosition" + at).c_str(), [=](benchmark::State& state) {
    MoveTo(m, position);
    for (auto _ : state) {
      VARIANT value{};
      Call(m.records, m.absolute_position, DISPATCH_PROPERTYGET, {}, &value);
      benchmark::DoNotOptimize(value.lVal);
    }
  });
  benchmark::RegisterBenchmark(("FieldOfCurrentRecord" + at).c_str(), [=](benchmark::State& state) {
    MoveTo(m, position);
    for (auto _ : state) ReadField(m, 1, &state);
  });
  benchmark::RegisterBenchmark(("NewRecordSixFields" + at).c_str(), [=](benchmark::State& state) {
    MoveTo(m, position);
    int32_t direction = step;
    for (auto _ : state) {
      MoveBy(m, direction);
      direction = -direction;
      for (int32_t k = 0; k < 6; ++k) ReadField(m, k, &state);
    }
  });
}

int Main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--open-only") return OpenOnly(argv[2]);
  int rows = 1'000'000;
  if (argc > 1 && argv[1][0] != '-') {
    rows = std::atoi(argv[1]);
    --argc;
    ++argv;
  }
  char pattern[] = "/tmp/clientes-ado-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  const std::filesystem::path file = dir / "taller.mdb";
  const auto made = std::chrono::steady_clock::now();
  const std::string make =
      std::string(CLIENTES_MAKE_DEMO) + " " + std::to_string(rows) + " " + file.string();
  if (std::system(make.c_str()) != 0) return 1;
  const std::chrono::duration<double> making = std::chrono::steady_clock::now() - made;
  std::printf("rows %d\nmake_demo_s %.2f\n", rows, making.count());
  std::fflush(stdout);

  // A fresh process, so that its peak memory is the opening's alone.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string open_only = "'" + self + "' --open-only '" + file.string() + "'";
  if (std::system(open_only.c_str()) != 0) return 1;
  std::fflush(stdout);

  OleInitialize(nullptr);
  RegisterDataAccessClasses();
  {
    Customers customers(file);
    IDispatch* r = customers.records.Get();
    VARIANT field{};
    Call(r, IdOf(r, u"Fields"), DISPATCH_PROPERTYGET, {I4(0)}, &field);
    const Members m{r, IdOf(r, u"Move"), IdOf(r, u"AbsolutePosition"), IdOf(r, u"Fields"),
                    IdOf(field.pdispVal, u"Value")};
    VariantClear(&field);
    RegisterAt(m, "first", 1, rows);
    RegisterAt(m, "last", rows, rows);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  OleUninitialize();
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace clientes

int main(int argc, char** argv) { return clientes::Main(argc, argv); }
