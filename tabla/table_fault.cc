#include "tabla/table_fault.h"

#include <new>
#include <span>
#include <utility>

#include "console/console.h"
#include "core/object.h"
#include "core/process_state.h"
#include "core/trace.h"
#include "errors/error_object.h"
#include "errors/launch.h"
#include "report/error_log.h"
#include "tabla/screen_lines.h"

namespace clientes::tabla {
namespace {

constexpr const char* kFaultColour = "W+/R";

// What tabla's handler keeps for the process (core/process_state.h).
struct FaultState {
  int attempts = 0;  // in progress: while there is one, an error unwinds to it
  std::optional<std::string> log;
  bool log_unwritten = false;  // a report could not be written to it
};

FaultState& State() noexcept { return ProcessWide<FaultState>(); }

// What the handler throws to unwind an operation back to its Attempt. Not a
// std::exception, so nothing on the way takes it for a failure of its own.
struct FaultUnwind {
  Fault fault;
};

class AttemptScope {
 public:
  AttemptScope() noexcept { ++State().attempts; }
  ~AttemptScope() { --State().attempts; }
  AttemptScope(const AttemptScope&) = delete;
  AttemptScope& operator=(const AttemptScope&) = delete;
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The error in the user's words: the data source's sentence; a failure of the program's own
// (its subsystem BASE) says so.
std::string UserText(const ErrorObject& error) {
  std::string text = Trimmed(TextOf(error.Description));
  if (text.empty()) text = std::string(GenericErrorText(NumberOf(error.GenCode)));
  if (text.empty()) text = "Something went wrong.";
  if (TextOf(error.SubSystem) == "BASE") text = "tabla failed: " + text;
  return text;
}

// The report goes where TABLA_LOG says. Once one could not be written there, no other is
// tried: the line the error log wrote after the end (report/error_log.h) said why.
void WriteReport(const ErrorObject& error) {
  FaultState& state = State();
  if (!state.log || state.log_unwritten) return;
  LogError(error);
  state.log_unwritten = !ErrorLogWritten();
}

// Nothing is left to browse: the box, then the end with exit code 1.
void EndTheProgram(const std::string& text) {
  if (MaxCol() > 0) {
    const std::string report =
        State().log && ErrorLogWritten() ? " The report is in " + *State().log + "." : "";
    ShowFault("tabla cannot go on", Fault{text}, "Esc or Enter ends tabla." + report);
  }
  OutErr("tabla: " + text + "\n");
  ErrorLevel(1);
  RequestQuit();
}

Value TablaError(const ErrorRef& error) {
  Routine routine("TABLAERROR");
  if (!error) return Value();
  if (NumberOf(error->GenCode) == 5) return Value::Integer(0);  // a zero divisor is 0
  WriteReport(*error);
  const std::string text = UserText(*error);
  if (State().attempts > 0) throw FaultUnwind{Fault{text}};
  EndTheProgram(text);
  return Value();
}

}  // namespace

void InstallTablaErrorHandler(std::optional<std::string> log) {
  State().log = std::move(log);
  State().log_unwritten = false;
  // Seen from LogError as the default handler is: the handler routine, then its callback,
  // then the routine that raised the error.
  ErrorBlock(MakeBlock("TABLAERROR", [](std::span<Value> args) {
    return TablaError(AsError(args.empty() ? Value() : args.front()));
  }));
}

std::optional<Fault> Attempt(const std::function<void()>& operation) {
  AttemptScope scope;
  try {
    operation();
    return std::nullopt;
  } catch (FaultUnwind& unwound) {
    return std::move(unwound.fault);
  } catch (const std::bad_alloc&) {
    return Fault{"There is not enough memory for this."};
  } catch (const std::exception& thrown) {
    return Fault{thrown.what()};
  }
}

std::vector<std::string> FaultLines(const Fault& fault, const std::string& advice, int width) {
  std::vector<std::string> lines = WrapText(fault.description, width);
  lines.emplace_back();
  for (std::string& line : WrapText(advice, width)) lines.push_back(std::move(line));
  return lines;
}

void ShowFault(const std::string& title, const Fault& fault, const std::string& advice) {
  ShowTextBox(
      title, [&](int width) { return FaultLines(fault, advice, width); }, kFaultColour);
}

}  // namespace clientes::tabla
