/*
 * Decides what becomes of a run-time error: the installed callback hands it to DefError, which
 * either answers at once or passes it to Report. Report asks through the alert box; Retry and
 * Default go straight back to the caller, while anything else runs on to the console lines, the
 * error log, exit code 1 and the request to end the program. The network-error flag lives in the
 * shared report state, where DefError raises it and NetErr reads or sets it.
 */
#include "report/default_handler.h"

#include <span>
#include <vector>

#include "console/console.h"
#include "core/trace.h"
#include "core/value_text.h"
#include "errors/launch.h"
#include "report/alert.h"
#include "report/error_log.h"
#include "report/report_state.h"

namespace clientes {

namespace {

// Levels seen from DefError: 0 DEFERROR, 1 the handler callback, 2 the routine running at
// the launch (the "Error at" line stands for it).
constexpr int kFirstCallerLevel = 3;

// A GenCode that is not a number falls back to -1, which matches none of the codes tested below.
bool GenCodeIs(const ErrorObject& error, int64_t code) {
  return NumberOf(error.GenCode, -1) == code;
}

std::string FieldText(const Value& field) { return field.IsString() ? field.Str() : CStr(field); }

// "NAME(LINE) in Module: MODULE" for the error's own routine.
std::string WhereText(const ErrorObject& error, std::string_view in_module) {
  return TextOf(error.ProcName) + "(" + std::to_string(NumberOf(error.ProcLine)) + ")" +
         std::string(in_module) + TextOf(error.ModuleName);
}

// Shows the alert until it answers something other than Esc; returns the chosen entry, or
// "" when the alert answered nothing (the no-alert switch).
std::string ChooseInAlert(const std::string& text, const ErrorObject& error) {
  // The order matters: the alert answers with a position counted from 1, so names[answer - 1] is
  // the chosen word. With Default allowed but not Retry, the list is Quit, Default and the answer
  // 2 means Default.
  std::vector<std::string> names = {"Quit"};
  if (FlagOf(error.CanRetry)) names.emplace_back("Retry");
  if (FlagOf(error.CanDefault)) names.emplace_back("Default");
  Array choices;
  for (const std::string& name : names) choices.push_back(Value::String(name));
  const Value offered = Value::MakeArray(std::move(choices));

  Value answer;
  do {
    answer = Alert(Value::String(text), offered);
  } while (answer.IsNumber() && answer.Int() == 0);
  if (!answer.IsNumber()) return {};
  return names[static_cast<size_t>(answer.Int() - 1)];
}

// Opens no Routine of its own: kFirstCallerLevel here and the first caller level in LogError both
// count on DEFERROR being the nearest traced routine.
Value Report(const ErrorObject& error) {
  while (DispCount() > 0) DispEnd();

  std::string message = ErrorMessage(error);
  const int64_t os_code = NumberOf(error.OsCode);
  const std::string os_text = os_code != 0 ? "(DOS Error " + std::to_string(os_code) + ")" : "";
  // An empty array still adds "Arguments: ()"; only a value that is not an array leaves the part
  // out.
  if (error.Args.IsArray()) message += " Arguments: (" + Arguments(error) + ")";

  if (MaxCol() > 0) {
    const std::string chosen =
        ChooseInAlert(os_code != 0 ? message + ";" + os_text : message, error);
    // Both answers leave before anything is printed or logged and without requesting the end.
    // "Quit" and the empty answer fall through to the full report.
    if (chosen == "Retry") return Value::Logical(true);
    if (chosen == "Default") return Value::Logical(false);
  } else {
    // Without usable columns the box carries where the error happened as well.
    Alert(Value::String(message + ";" + (os_code != 0 ? os_text + ";" : "") +
                        WhereText(error, " in module: ")));
  }

  if (os_code != 0) message += " " + os_text;
  QOut(message);
  QOut("");
  QOut("Error at ...: " + WhereText(error, " in Module: "));
  for (int level = kFirstCallerLevel; !ProcName(level).empty(); ++level) {
    QOut("Called from : " + ProcName(level) + "(" + std::to_string(ProcLine(level)) +
         ") in Module: " + ProcFile(level));
  }
  // Called after the trace lines are out, so the screen picture that LogError takes for the log
  // already holds them.
  LogError(error);
  ErrorLevel(1);
  QOut("");
  RequestQuit();
  return Value();
}

}  // namespace

void ErrorSys() {
  ErrorBlock(MakeBlock("ERRORSYS", [](std::span<Value> args) {
    return DefError(AsError(args.empty() ? Value() : args.front()));
  }));
}

Value DefError(const ErrorRef& error) {
  Routine routine("DEFERROR");
  if (!error) return Value();
  if (GenCodeIs(*error, 5)) return Value::Integer(0);
  if (GenCodeIs(*error, 41) && FlagOf(error->CanRetry)) return Value::Logical(true);
  if (GenCodeIs(*error, 21) && NumberOf(error->OsCode) == 32 && FlagOf(error->CanDefault)) {
    TheReportState().net_error = true;
    return Value::Logical(false);
  }
  if (GenCodeIs(*error, 40) && FlagOf(error->CanDefault)) {
    TheReportState().net_error = true;
    return Value::Logical(false);
  }
  return Report(*error);
}

std::string ErrorMessage(const ErrorObject& error) {
  const bool is_error = error.Severity.IsNumber() && error.Severity.Dbl() > 1;
  std::string text = is_error ? "Error " : "Warning ";
  text += error.SubSystem.IsString() ? error.SubSystem.Str() : "???";
  text += error.SubCode.IsNumber() ? "/" + StrValue(error.SubCode) : "/???";
  if (error.Description.IsString()) text += "  " + error.Description.Str();
  if (!IsEmpty(error.FileName)) {
    text += ": " + FieldText(error.FileName);
  } else if (!IsEmpty(error.Operation)) {
    text += ": " + FieldText(error.Operation);
  }
  return text;
}

bool NetErr(const Value& flag) {
  const bool was = TheReportState().net_error;
  if (flag.IsLogical()) TheReportState().net_error = flag.Bool();
  return was;
}

}  // namespace clientes
