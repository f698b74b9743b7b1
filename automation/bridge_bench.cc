// The cost of the bridge's sends, against small in-memory automation objects that answer
// at once, so the figures are the bridge's own (name lookup, attempts, conversion):
//   CellRead          Fields(k) then Value on the field, as each browse cell costs: two
//                     lookups, four invokes of which two are refused, a field object made
//                     and released
//   PropertyRead      AbsolutePosition: lookup, refused method call, property get, conversion
//   MethodCall        Move(1): lookup, method call
//   Assignment        LockType := 3: lookup with LCID 0x0800, property put
// Each reports the heap allocations one send makes ("allocs").
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "automation/ole_bridge.h"
#include "automation/pointer_number.h"
#include "automation/tole_auto.h"
#include "errors/launch.h"
#include "platform/com/name_table_dispatch.h"

// Counting replacements of the global allocation functions. GCC pairs the replaced new with
// the free inside the replaced delete and warns of a mismatch it cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace clientes {
namespace {

class BenchField : public com::NameTableDispatch {
 public:
  BenchField() {
    AddMembers({{.name = "Value", .dispid = 0, .get = [](com::DispatchCall& call) {
                   return call.ReturnString(u"Perez");
                 }}});
  }
};

class BenchRecordset : public com::NameTableDispatch {
 public:
  BenchRecordset() : field_(com::MakeCom<BenchField>()) {
    AddMembers({
        {.name = "Fields",
         .dispid = 1,
         .get = [this](com::DispatchCall& call) { return call.ReturnDispatch(field_.Get()); }},
        {.name = "AbsolutePosition",
         .dispid = 2,
         .get = [](com::DispatchCall& call) { return call.ReturnInt32(7); }},
        {.name = "Move", .dispid = 3, .method = [](com::DispatchCall&) { return com::S_OK; }},
        {.name = "LockType", .dispid = 4, .put = [](com::DispatchCall&) { return com::S_OK; }},
    });
  }

 private:
  com::ComPtr<BenchField> field_;
};

// A TOleAuto over a fresh record set, with the automation layer started for the run.
class Bridge {
 public:
  Bridge() {
    InstallErrorSystem();
    com::ComPtr<com::IDispatch> records = com::MakeCom<BenchRecordset>();
    object_ = NewOleAuto({PointerNumber(records.Get()), Value::String("bench.recordset")});
  }
  const Value& records() const { return object_; }

 private:
  AutomationSession session_;
  Value object_;
};

template <class Send>
void Measure(benchmark::State& state, Send send) {
  Bridge bridge;
  send(bridge.records());  // warm the trace and the routine name buffer
  long before = g_allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(send(bridge.records()));
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before),
                                                benchmark::Counter::kAvgIterations);
}

void CellRead(benchmark::State& state) {
  Value index[1] = {Value::Integer(2)};
  Measure(state, [&](const Value& records) {
    return Send(Send(records, "FIELDS", std::span<Value>(index)), "VALUE");
  });
}

void PropertyRead(benchmark::State& state) {
  Measure(state, [](const Value& records) { return Send(records, "ABSOLUTEPOSITION"); });
}

void MethodCall(benchmark::State& state) {
  Value step[1] = {Value::Integer(1)};
  Measure(state,
          [&](const Value& records) { return Send(records, "MOVE", std::span<Value>(step)); });
}

void Assignment(benchmark::State& state) {
  Value three[1] = {Value::Integer(3)};
  Measure(state, [&](const Value& records) {
    return Send(records, "_LOCKTYPE", std::span<Value>(three));
  });
}

BENCHMARK(CellRead);
BENCHMARK(PropertyRead);
BENCHMARK(MethodCall);
BENCHMARK(Assignment);

}  // namespace
}  // namespace clientes

BENCHMARK_MAIN();
