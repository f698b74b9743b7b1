// The cost of the browse's hot paths on the headless console, over an in-memory source whose
// records are made on the fly: the first ForceStable, and the application's Down (the row
// left is re-read) with ForceStable inside the window and with the one-line scroll. The
// record count is the argument: the figures must not grow with it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "browse/tbrowse.h"
#include "console/console.h"
#include "core/value_text.h"

namespace clientes {
namespace {

class GeneratedSource {
 public:
  explicit GeneratedSource(int64_t count) : count_(count) {}

  Value SkipBlock() {
    return MakeBlock("BENCH", [this](std::span<Value> args) {
      const int64_t target = std::clamp<int64_t>(record_ + args[0].Int(), 1, count_);
      const int64_t moved = target - record_;
      record_ = target;
      return Value::Integer(moved);
    });
  }
  Value GoTopBlock() {
    return MakeBlock("BENCH", [this](std::span<Value>) {
      record_ = 1;
      return Value();
    });
  }
  Value FieldBlock(int field) {
    return MakeBlock("BENCH", [this, field](std::span<Value>) {
      switch (field) {
        case 0:
          return Value::Integer(record_);
        case 1:
          return Value::String("Cliente");
        case 2:
          return Value::String("Calle Mayor 12");
        case 3:
          return Value::MakeDate(2454753 + record_ % 1000);
        case 4:
          return Value::Logical(record_ % 2 == 0);
        default:
          return Value::Float(static_cast<double>(record_) / 4, 2);
      }
    });
  }
  int64_t record() const { return record_; }
  int64_t count() const { return count_; }
  void MoveTo(int64_t record) { record_ = record; }

 private:
  int64_t count_;
  int64_t record_ = 1;
};

// The application's browse: window 0, 0, 24, 79, six columns headed "Columna 1".."6".
std::shared_ptr<TBrowse> AppBrowse(GeneratedSource& source) {
  auto browse = TBrowseNew(0, 0, 24, 79);
  browse->skipBlock = source.SkipBlock();
  browse->goTopBlock = source.GoTopBlock();
  for (int k = 0; k < 6; ++k) {
    browse->AddColumn(
        TBColumnNew(Value::String("Columna " + std::to_string(k + 1)), source.FieldBlock(k)));
  }
  return browse;
}

struct Console {
  Console() { InstallConsole(std::make_unique<HeadlessBackend>(25, 80)); }
  ~Console() { ReleaseConsole(); }
};

void BM_FirstForceStable(benchmark::State& state) {
  Console console;
  GeneratedSource source(state.range(0));
  source.MoveTo(source.count() / 2);
  for (auto _ : state) {
    state.PauseTiming();
    auto browse = AppBrowse(source);
    state.ResumeTiming();
    browse->ForceStable();
    benchmark::DoNotOptimize(browse->stable);
  }
}
BENCHMARK(BM_FirstForceStable)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Down then Up on rows 1 and 2: every movement stays inside the window.
void BM_DownForceStableInsideWindow(benchmark::State& state) {
  Console console;
  GeneratedSource source(state.range(0));
  source.MoveTo(source.count() / 2);
  auto browse = AppBrowse(source);
  browse->ForceStable();
  bool down = true;
  for (auto _ : state) {
    browse->RefreshCurrent();
    if (down) {
      browse->Down();
    } else {
      browse->Up();
    }
    browse->ForceStable();
    down = !down;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DownForceStableInsideWindow)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Down on the bottom row: the window scrolls one line and one new row is fetched.
void BM_DownForceStableOneLineScroll(benchmark::State& state) {
  Console console;
  GeneratedSource source(state.range(0));
  auto browse = AppBrowse(source);
  const auto to_bottom_row = [&] {
    browse->GoTop();
    browse->ForceStable();
    browse->SetRowPos(Value::Integer(browse->rowCount));
    browse->ForceStable();
  };
  to_bottom_row();
  for (auto _ : state) {
    if (source.record() == source.count()) {
      state.PauseTiming();
      to_bottom_row();
      state.ResumeTiming();
    }
    browse->RefreshCurrent();
    browse->Down();
    browse->ForceStable();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DownForceStableOneLineScroll)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The idle turn of the application's key loop: ForceStable on a stable browse.
void BM_ForceStableOnAStableBrowse(benchmark::State& state) {
  Console console;
  GeneratedSource source(state.range(0));
  auto browse = AppBrowse(source);
  browse->ForceStable();
  for (auto _ : state) browse->ForceStable();
}
BENCHMARK(BM_ForceStableOnAStableBrowse)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace clientes

BENCHMARK_MAIN();
