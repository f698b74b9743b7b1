// Times Down plus ForceStable through the real program: MAIN runs on a headless console of
// 80 by 25 in the directory that holds taller.mdb, with the keys scripted. The time from
// one key poll to the next is one turn of the key loop: the dispatch of the key just read
// (RefreshCurrent, Down), the ForceStable that carries it out through the skip adaptor,
// the automation bridge and the data source, the hit-flag reads and the next poll. With
// --tabla, tabla's table view runs the same script on TABLE of SOURCE (a file or a database
// server's name) instead: its browse shows two rows fewer, and its Ctrl+End counts first.
//
// Usage: bench_down DIRECTORY | bench_down --tabla SOURCE TABLE. Prints "name value" lines:
//   down_inside_median, down_inside_p99   Down with the highlight moving inside the window (µs)
//   down_scroll_median, down_scroll_p99   Down on the last row: the window scrolls a line (µs)
//   page_down_median                      PgDn from the first record on (µs)
//   ctrl_end_ms                           Ctrl+End from there: to the last record (ms)
//   ctrl_home_ms                          Ctrl+Home back to the first record (ms)
// Exit code 1 when the program ends through the error handler.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "bench/timed_headless.h"
#include "console/console.h"
#include "core/program_arguments.h"
#include "report/switches.h"
#include "tabla/program.h"

namespace clientes {
namespace {

using Clock = BenchClock;

constexpr int kClientesDataRows = 24;
constexpr int kTablaDataRows = 22;
constexpr int kInsideCycles = 50;     // each: the Downs inside the window, as many Ups back
constexpr int kScrollingDowns = 900;  // fits in 1,000 records after the first 23
constexpr int kPageDowns = 20;        // from the first record: 480 records, within 1,000

enum class Kind { kOther, kInside, kScroll, kPageDown, kCtrlEnd, kCtrlHome };

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t index = std::min(
      samples.size() - 1, static_cast<size_t>(fraction * static_cast<double>(samples.size())));
  return samples[index];
}

// The timed console of tabla: the engine's question whether Esc stopped a long wait (a poll
// that does not wait) finds no key, so that it neither takes the scripted keys nor counts as
// a turn of the key loop.
class TimedTablaHeadless final : public HeadlessBackend {
 public:
  explicit TimedTablaHeadless(std::vector<BenchClock::time_point>* polls) : polls_(polls) {}
  std::optional<InputEvent> ReadEvent(int timeout_ms, bool want_mouse) override {
    if (timeout_ms == 0) return std::nullopt;
    polls_->push_back(BenchClock::now());
    return HeadlessBackend::ReadEvent(timeout_ms, want_mouse);
  }

 private:
  std::vector<BenchClock::time_point>* polls_;
};

// Runs the script on clientes in the directory `source`, or, with `table`, on tabla over
// `source`.
int Run(const char* source, const char* table) {
  if (table == nullptr && chdir(source) != 0) {
    std::perror(source);
    return 2;
  }
  const int data_rows = table == nullptr ? kClientesDataRows : kTablaDataRows;
  // The script, and what each key's turn measures.
  std::vector<int> keys;
  std::vector<Kind> kinds;
  auto add = [&](int key, Kind kind, int times) {
    for (int i = 0; i < times; ++i) {
      keys.push_back(key);
      kinds.push_back(kind);
    }
  };
  for (int cycle = 0; cycle < kInsideCycles; ++cycle) {
    add(keys::kDown, Kind::kInside, data_rows - 1);
    add(keys::kUp, Kind::kOther, data_rows - 1);
  }
  add(keys::kDown, Kind::kOther, data_rows - 1);
  add(keys::kDown, Kind::kScroll, kScrollingDowns);
  add(keys::kCtrlHome, Kind::kOther, 1);
  add(keys::kPgDn, Kind::kPageDown, kPageDowns);
  add(keys::kCtrlEnd, Kind::kCtrlEnd, 1);
  add(keys::kCtrlHome, Kind::kCtrlHome, 1);

  std::vector<Clock::time_point> polls;
  polls.reserve(keys.size() + 16);
  std::unique_ptr<HeadlessBackend> console;
  if (table == nullptr) {
    console = std::make_unique<TimedHeadless>(&polls);
  } else {
    console = std::make_unique<TimedTablaHeadless>(&polls);
  }
  for (int key : keys) console->PushKey(key);
  console->PushKey(keys::kEsc);

  const char* argv[] = {"bench_down", nullptr};
  SetProgramArguments(1, argv);
  const int code = table == nullptr ? RunProgramOn(std::move(console))
                                    : tabla::RunTablaOn(std::move(console), source, table);
  if (code != 0) {
    std::fprintf(stderr, "bench_down: the program ended with an error report\n");
    return 1;
  }

  // Poll i returned key i; the turn that carries it out ends at poll i + 1.
  std::vector<double> inside, scroll, page_down, ctrl_end, ctrl_home;
  for (size_t i = 0; i < kinds.size() && i + 1 < polls.size(); ++i) {
    const double us = std::chrono::duration<double, std::micro>(polls[i + 1] - polls[i]).count();
    if (kinds[i] == Kind::kInside) inside.push_back(us);
    if (kinds[i] == Kind::kScroll) scroll.push_back(us);
    if (kinds[i] == Kind::kPageDown) page_down.push_back(us);
    if (kinds[i] == Kind::kCtrlEnd) ctrl_end.push_back(us / 1000);
    if (kinds[i] == Kind::kCtrlHome) ctrl_home.push_back(us / 1000);
  }
  std::printf("down_inside_median %.1f\n", Percentile(inside, 0.5));
  std::printf("down_inside_p99 %.1f\n", Percentile(inside, 0.99));
  std::printf("down_scroll_median %.1f\n", Percentile(scroll, 0.5));
  std::printf("down_scroll_p99 %.1f\n", Percentile(scroll, 0.99));
  std::printf("page_down_median %.1f\n", Percentile(page_down, 0.5));
  std::printf("ctrl_end_ms %.1f\n", Percentile(ctrl_end, 0.5));
  std::printf("ctrl_home_ms %.1f\n", Percentile(ctrl_home, 0.5));
  return 0;
}

}  // namespace
}  // namespace clientes

int main(int argc, char** argv) {
  if (argc == 2) return clientes::Run(argv[1], nullptr);
  if (argc == 4 && std::string_view(argv[1]) == "--tabla") return clientes::Run(argv[2], argv[3]);
  std::fprintf(stderr, "usage: bench_down DIRECTORY | bench_down --tabla SOURCE TABLE\n");
  return 2;
}
