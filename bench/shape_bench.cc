// Figures of the real tabla in a real terminal (a tmux pane of 80 by 25) sorting, filtering
// and counting one table by value, each timed from the key to the screen that shows it done
// (the screen polled every 15 ms):
//   sort_first_ms      [ on FIELD: the first screen sorted
//   sort_pgdn_median_ms, sort_pgdn_max_ms, sort_pgup_median_ms, sort_pgup_max_ms
//                      each of kPages PgDns from there, one after the other as soon as the
//                      last one showed, then as many PgUps
//   filter_first_ms    | TEXT Enter on FILTER_FIELD: the first screen of the filter, the best
//                      of three
//   frequency_first_ms F on COUNT_FIELD: the first screen of the frequency sheet
//   peak_rss_mb        the program's peak resident memory (VmHWM) after all of them
//   reader_peak_rss_mb that of the reader process of an Access file (its child), when it has one
// FIELD, FILTER_FIELD and COUNT_FIELD are reached with RIGHTS, FILTER_RIGHTS and COUNT_RIGHTS
// presses of Right from the first field.
// Usage: bench_shape TABLA FILE TABLE FIELD RIGHTS FILTER_FIELD FILTER_RIGHTS TEXT COUNT_FIELD
// COUNT_RIGHTS; prints "name value" lines; exit code 1 when a step does not show.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/process_figures.h"
#include "testing/terminal/tmux_session.h"

namespace clientes::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr size_t kStatusRow = 24;
constexpr int kPages = 12;
constexpr milliseconds kLongWait{120'000};
constexpr const char* kUp = "\xE2\x86\x91";  // ↑

bool Fail(const char* step, const Snapshot& screen) {
  std::fprintf(stderr, "bench_shape: %s did not show on the screen\n%s", step,
               screen.Dump().c_str());
  return false;
}

std::string Status(const Snapshot& s) {
  return s.rows.size() > kStatusRow ? s.rows[kStatusRow] : "";
}

bool StatusHolds(const Snapshot& s, const std::string& text) {
  return Status(s).find(text) != std::string::npos;
}

// The current record's number on the status line ("record n"), or 0.
long RecordOf(const Snapshot& s) {
  const std::string status = Status(s);
  const size_t at = status.find("record ");
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 7);
}

// The peak resident memory of the children of `pid` (the Access reader), or none.
std::optional<double> ChildrenPeakMegabytes(int pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  std::optional<double> peak;
  for (int child; children >> child;) peak = std::max(peak.value_or(0), PeakRssMegabytes(child));
  return peak;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

class Session {
 public:
  explicit Session(TmuxSession& tmux) : tmux_(tmux) {}

  // Presses `keys` and answers the milliseconds until `done` holds of the screen (-1 when
  // it does not).
  double Timed(const std::vector<std::string>& keys,
               const std::function<bool(const Snapshot&)>& done) {
    const auto pressed = std::chrono::steady_clock::now();
    tmux_.SendKeys(keys);
    if (!tmux_.WaitUntil(done, &screen_, kLongWait)) return -1;
    return Since(pressed);
  }

  bool WaitFor(const std::string& status_text) {
    return tmux_.WaitUntil([&](const Snapshot& s) { return StatusHolds(s, status_text); }, &screen_,
                           kLongWait);
  }

  // Moves `rights` fields right of the first, to `field`.
  bool GoTo(const std::string& field, int rights) {
    tmux_.SendKeys({"Home"});
    for (int i = 0; i < rights; ++i) tmux_.SendKeys({"Right"});
    return WaitFor(" " + field + ": ");
  }

  // Page after page, each timed: the median and the longest.
  bool Pages(const char* key, const char* name) {
    std::vector<double> times;
    for (int i = 0; i < kPages; ++i) {
      const long before = RecordOf(screen_);
      const double ms = Timed({key}, [&](const Snapshot& s) { return RecordOf(s) != before; });
      if (ms < 0) return Fail(name, screen_);
      times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("sort_%s_median_ms %.0f\nsort_%s_max_ms %.0f\n", name, times[times.size() / 2],
                name, times.back());
    return true;
  }

  const Snapshot& screen() const { return screen_; }

 private:
  TmuxSession& tmux_;
  Snapshot screen_;
};

bool Run(char** argv) {
  const fs::path file = argv[2];
  const std::string field = argv[4], filter_field = argv[6], text = argv[8], count_field = argv[9];
  TmuxOptions options;
  options.program = argv[1];
  options.arguments = {file.string(), argv[3]};
  options.directory = file.parent_path();
  options.environment = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  TmuxSession tmux(options);
  if (!tmux.Started()) return Fail("the tmux session", Snapshot{});
  Session session(tmux);
  if (!session.WaitFor("record 1 ")) return Fail("the first screen", session.screen());
  const std::optional<int> pid = tmux.ProgramPid();
  if (!pid) return Fail("the program's process id", session.screen());

  if (!session.GoTo(field, std::atoi(argv[5]))) return Fail("the sort's field", session.screen());
  const std::string sorted = kUp + field;
  const double sort =
      session.Timed({"["}, [&](const Snapshot& s) { return StatusHolds(s, sorted); });
  if (sort < 0) return Fail("the sort", session.screen());
  std::printf("sort_first_ms %.0f\n", sort);
  if (!session.Pages("NPage", "pgdn") || !session.Pages("PPage", "pgup")) return false;
  tmux.SendKeys({"\\"});
  if (!tmux.WaitUntil([&](const Snapshot& s) { return !StatusHolds(s, sorted); }, nullptr,
                      kLongWait)) {
    return Fail("the sort taken off", session.screen());
  }

  if (!session.GoTo(filter_field, std::atoi(argv[7]))) {
    return Fail("the filter's field", session.screen());
  }
  // The best of three, as the reference takes the best of three runs.
  double filter = -1;
  for (int run = 0; run < 3; ++run) {
    tmux.SendKeys({"|"});
    if (!session.WaitFor("holds:")) return Fail("the filter's prompt", session.screen());
    tmux.SendText(text);
    const double ms = session.Timed(
        {"Enter"}, [&](const Snapshot& s) { return StatusHolds(s, filter_field + " ~ " + text); });
    if (ms < 0) return Fail("the filter", session.screen());
    filter = filter < 0 ? ms : std::min(filter, ms);
    tmux.SendKeys({"BSpace"});
    if (!tmux.WaitUntil([&](const Snapshot& s) { return !StatusHolds(s, " ~ "); }, nullptr,
                        kLongWait)) {
      return Fail("the filter taken off", session.screen());
    }
  }
  std::printf("filter_first_ms %.1f\n", filter);

  if (!session.GoTo(count_field, std::atoi(argv[10]))) {
    return Fail("the counted field", session.screen());
  }
  const double frequency =
      session.Timed({"F"}, [&](const Snapshot& s) { return StatusHolds(s, "value 1 "); });
  if (frequency < 0) return Fail("the frequency sheet", session.screen());
  std::printf("frequency_first_ms %.0f\n", frequency);
  std::printf("peak_rss_mb %.1f\n", PeakRssMegabytes(*pid));
  if (const std::optional<double> reader = ChildrenPeakMegabytes(*pid)) {
    std::printf("reader_peak_rss_mb %.1f\n", *reader);
  }
  tmux.SendKeys({"q"});
  if (tmux.WaitForExit() != 0) return Fail("the end after q", tmux.Capture());
  return true;
}

}  // namespace
}  // namespace clientes::e2e

int main(int argc, char** argv) {
  if (argc != 11) {
    std::fprintf(stderr,
                 "usage: bench_shape TABLA FILE TABLE FIELD RIGHTS FILTER_FIELD FILTER_RIGHTS "
                 "TEXT COUNT_FIELD COUNT_RIGHTS\n");
    return 2;
  }
  return clientes::e2e::Run(argv) ? 0 : 1;
}
