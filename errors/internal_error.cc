#include "errors/internal_error.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/console.h"
#include "core/control_bytes.h"
#include "core/settings.h"
#include "core/trace.h"
#include "errors/fresh_file.h"

namespace clientes {

namespace {

std::string_view OwnText(int code) noexcept {
  switch (code) {
    case 9001:
      return "Error recovery failure";
    case 9002:
      return "No ERRORBLOCK() for error";
    case 9003:
      return "Too many recursive error handler calls";
    default:
      return "";
  }
}

// The error output, with every piece copied to the debug output when one is configured.
class UnrecoverableOutput {
 public:
  UnrecoverableOutput() {
    if (const char* path = std::getenv("CLIENTES_DEBUG_OUTPUT"); path && *path) {
      debug_ = std::fopen(path, "a");
    }
  }
  ~UnrecoverableOutput() {
    if (debug_) std::fclose(debug_);
  }
  UnrecoverableOutput(const UnrecoverableOutput&) = delete;
  UnrecoverableOutput& operator=(const UnrecoverableOutput&) = delete;

  void Write(std::string_view piece) noexcept {
    OutErr(piece);
    if (debug_) std::fwrite(piece.data(), 1, piece.size(), debug_);
  }

 private:
  std::FILE* debug_ = nullptr;
};

// Stands in for the modal message box: shows the title and the text, and waits for Enter
// only when someone can press it.
void ShowMessageBox(std::string_view title, std::string_view text) {
  std::string box = "\n" + std::string(title) + "\n" + std::string(text) + "\n";
  const bool interactive = isatty(STDIN_FILENO) != 0;
  if (interactive) box += "Press Enter to close.\n";
  OutErr(box);
  if (!interactive) return;
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

void WriteErrorLog(std::string_view text) {
  ReplacingFile log(ErrorLogName());
  const std::string line = WithoutControlBytes(text) + "\n";
  if (log.fd() < 0 ||
      write(log.fd(), line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
      !log.Commit()) {
    OutErr(ReportNotWritten(ErrorLogName(),
                            log.failure().empty() ? "it cannot be written" : log.failure()));
  }
}

}  // namespace

std::string InternalErrorText(int code, std::string_view text, std::string_view par1,
                              std::string_view par2) {
  if (text.empty()) return std::string(OwnText(code));
  std::string filled(text);
  size_t from = 0;
  for (std::string_view par : {par1, par2}) {
    size_t at = filled.find("%s", from);
    if (at == std::string::npos) break;
    filled.replace(at, 2, par);
    from = at + par.size();
  }
  return filled;
}

void InternalError(int code, std::string_view text, std::string_view par1, std::string_view par2) {
  const std::string message = InternalErrorText(code, text, par1, par2);
  if (!text.empty()) WriteErrorLog(message);
  // While the console holds the terminal, the error output would be held back or drawn
  // over; give the terminal back first.
  ReleaseConsole();
  const std::string title = "Unrecoverable error " + std::to_string(code) + ": ";
  {
    UnrecoverableOutput out;
    out.Write("\n");
    out.Write(title);
    out.Write(message);
    out.Write("\n");
    std::vector<TraceFrame> frames = TraceFrames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
      out.Write("Called from " + it->name + "(" + std::to_string(it->line) + ")\n");
    }
  }
  ShowMessageBox(title, message);
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace clientes
