/*
 * Reads /proc afresh on each call, so an answer holds only for the moment of its reading. The two
 * waiting functions repeat a reading every 10 ms until it satisfies them or a steady-clock
 * deadline passes. A file that cannot be opened reads as empty text, which the parsers treat as
 * nothing found.
 */
#include "app/e2e/processes.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace clientes::e2e {
namespace {

std::string ProcFile(int pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

char ProcessState(int pid) {
  const std::string stat = ProcFile(pid, "stat");
  // The command name stands in parentheses and may itself contain ") ", so the last one counts: "7
  // (a) b) S 1" gives 'S'.
  const size_t close = stat.rfind(") ");
  return close == std::string::npos ? '\0' : stat[close + 2];
}

bool WaitForState(int pid, char state) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ProcessState(pid) != state) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string StatusField(int pid, const std::string& name) {
  std::istringstream status(ProcFile(pid, "status"));
  for (std::string line; std::getline(status, line);) {
    // The colon keeps "Sig" from matching the line "SigQ:".
    if (!line.starts_with(name + ":")) continue;
    const size_t start = line.find_first_not_of(" \t", name.size() + 1);
    return start == std::string::npos
               ? ""
               : line.substr(start, line.find_last_not_of(" \t") + 1 - start);
  }
  return "";
}

std::optional<int> ChildOf(int pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::istringstream children(ProcFile(pid, "task/" + std::to_string(pid) + "/children"));
    int child = 0;
    // Extraction fails on an empty list, which leads to another try. The list belongs to the main
    // thread, so children started by other threads are not in it.
    if (children >> child) return child;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

}  // namespace clientes::e2e
