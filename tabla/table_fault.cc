#include "tabla/table_fault.h"

#include <sys/stat.h>

#include <new>
#include <span>
#include <utility>

#include "console/console.h"
#include "core/object.h"
#include "core/trace.h"
#include "errors/error_log.h"
#include "errors/error_object.h"
#include "errors/launch.h"
#include "tabla/screen_lines.h"

namespace clientes::tabla {
namespace {

constexpr const char* kFaultColour = "W+/R";

// Attempts in progress: while there is one, an error unwinds to it.
int g_attempts = 0;
std::optional<std::string> g_log;
bool g_log_refusal_told = false;

// What the handler throws to unwind an operation back to its Attempt. Not a
// std::exception, so nothing on the way takes it for a failure of its own.
struct FaultUnwind {
  Fault fault;
};

class AttemptScope {
 public:
  AttemptScope() noexcept { ++g_attempts; }
  ~AttemptScope() { --g_attempts; }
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

// The report goes where TABLA_LOG says; once, when it cannot, one line after the end says
// so.
void WriteReport(const ErrorObject& error) {
  if (!g_log) return;
  LogError(error);
  if (ErrorLogWritten() || g_log_refusal_told) return;
  g_log_refusal_told = true;
  std::string folder = *g_log;
  const size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  struct stat info {};
  const bool no_folder = stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
  OutErr("tabla: the report of an error could not be written to TABLA_LOG " + *g_log +
         (no_folder ? ": the folder " + folder + " does not exist.\n"
                    : ": the file cannot be made there.\n"));
}

// Nothing is left to browse: the box, then the end with exit code 1.
void EndTheProgram(const std::string& text) {
  if (MaxCol() > 0) {
    const std::string report =
        g_log && ErrorLogWritten() ? " The report is in " + *g_log + "." : "";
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
  if (g_attempts > 0) throw FaultUnwind{Fault{text}};
  EndTheProgram(text);
  return Value();
}

}  // namespace

void InstallTablaErrorHandler(std::optional<std::string> log) {
  g_log = std::move(log);
  g_log_refusal_told = false;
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
  ShowTextBox(title, FaultLines(fault, advice, TextBoxWidth()), kFaultColour);
}

}  // namespace clientes::tabla
