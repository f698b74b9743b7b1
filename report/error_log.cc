#include "report/error_log.h"

#include <unistd.h>

#include <cctype>
#include <ctime>
#include <memory>
#include <optional>

#include "console/console.h"
#include "core/control_bytes.h"
#include "core/program_arguments.h"
#include "core/raise.h"
#include "core/settings.h"
#include "core/trace.h"
#include "core/value_text.h"
#include "errors/fresh_file.h"
#include "report/report_state.h"
#include "report/system_info.h"

namespace clientes {

namespace {

constexpr int kTitleWidth = 79;
constexpr int kTraceNameWidth = 21;
constexpr int kSettingNameWidth = 15;
// Levels seen from LogError: 0 LOGERROR, 1 DEFERROR, 2 the handler callback, 3 the routine
// running at the launch (the error's own line stands for it).
constexpr int kFirstCallerLevel = 4;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The report goes under a temporary name and takes the log's name only once it is whole;
// a report cut short (a nested error unwinding through it) leaves the name as it was. A name
// that cannot be made is tried once more as "error.log"; one that is refused is not. Without
// a file, one line after the end of the program says why; *name is the name tried last.
std::unique_ptr<ReplacingFile> OpenLog(std::string* name) {
  *name = ErrorLogName();
  auto log = std::make_unique<ReplacingFile>(*name);
  if (log->fd() < 0 && !log->refused() && Lower(*name) != "error.log") {
    *name = "error.log";
    log = std::make_unique<ReplacingFile>(*name);
  }
  if (log->fd() < 0) OutErr(ReportNotWritten(*name, log->failure()));
  return log;
}

// label + field, as the report joins texts: a field that is not a string raises the
// operator's argument error, and the handler's substitute is the joined text.
std::string Joined(std::string_view label, const Value& field) {
  if (field.IsString()) return std::string(label) + field.Str();
  RuntimeError refused;
  refused.gen_code = 1;
  refused.sub_code = 1081;
  refused.operation = "+";
  refused.args = Array{Value::String(std::string(label)), field};
  const Value substitute = RaiseSubstitutable(std::move(refused));
  return substitute.IsString() ? substitute.Str() : std::string();
}

std::string SettingLabel(const std::string& name) {
  std::string label = "SET " + name;
  if (name.size() < kSettingNameWidth) label.append(kSettingNameWidth - name.size(), '.');
  return label + ": ";
}

std::string SettingText(const Setting& setting) {
  if (setting.name == "ERRORLOG")
    return StrValue(Value::String(ErrorLogName())) + "," +
           StrValue(Value::Logical(ErrorLogAppend()));
  if (setting.name == "CURSOR") return StrValue(Value::Integer(SetCursor()));
  if (setting.name == "COLOR") return StrValue(Value::String(SetColor()));
  return StrValue(setting.value, setting.on_off);
}

std::string TodayText(const std::tm& now) {
  return DateText(Date{DayNumber(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday), 0},
                  DateFormatSetting());
}

std::string TimeText(const std::tm& now) {
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &now);
  return text;
}

// The picture "999,999": right-aligned in seven characters, a comma only with a digit
// before it; asterisks when the number does not fit.
std::string LineNumberText(int64_t line) {
  std::string digits = std::to_string(line);
  const size_t first_digit = line < 0 ? 1 : 0;
  if (digits.size() - first_digit > 3) digits.insert(digits.size() - 3, ",");
  if (digits.size() > 7) return std::string(7, '*');
  return std::string(7 - digits.size(), ' ') + digits;
}

void WriteScreenPicture(int fd, const std::optional<ScreenModel>& screen) {
  if (!screen) {
    FWriteLine(fd, " Video Screen Dump not available");
    return;
  }
  FWriteLine(fd, Centred(" Video Screen Dump ", screen->cols - 1, '#'));
  FWriteLine(fd, "");
  const std::string border = "+" + std::string(static_cast<size_t>(screen->cols), '-') + "+";
  FWriteLine(fd, border);
  for (int row = 0; row < screen->rows; ++row) {
    FWriteLine(fd, "|" + screen->Text(row, 0, screen->cols) + "|");
  }
  FWriteLine(fd, border);
  FWriteLine(fd, "");
  FWriteLine(fd, "");
}

}  // namespace

std::string StrValue(const Value& value, bool on_off) {
  std::string text;
  switch (value.kind()) {
    case Kind::kString:
    case Kind::kMemo:
      text = value.Str();
      break;
    case Kind::kNumber: {
      text = Str(value);
      const size_t first = text.find_first_not_of(' ');
      const size_t last = text.find_last_not_of(' ');
      text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
      break;
    }
    case Kind::kDate:
      text = DToC(value);
      break;
    case Kind::kLogical:
      text = on_off ? (value.Bool() ? "On" : "Off") : (value.Bool() ? ".t." : ".f.");
      break;
    default:
      break;
  }
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void FWriteLine(int handle, std::string_view text) {
  std::string line(text);
  MaskControlBytes(line, LineFeeds::kMasked);
  line += "\r\n";
  size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = write(handle, line.data() + written, line.size() - written);
    if (n <= 0) return;
    written += static_cast<size_t>(n);
  }
}

std::string TraceLineText(std::string_view name, int64_t line, std::string_view module) {
  return PadR(name, kTraceNameWidth) + " : " + LineNumberText(line) +
         " in Module: " + std::string(module);
}

std::string Centred(std::string_view text, int width, char fill) {
  const int room = std::max(width - static_cast<int>(text.size()), 0);
  const int before = room / 2;
  return std::string(static_cast<size_t>(before), fill) + std::string(text) +
         std::string(static_cast<size_t>(room - before), fill);
}

void KeepErrorLog(bool keep) noexcept { TheReportState().keep_log = keep; }

bool LogError(const ErrorObject& error) {
  Routine routine("LOGERROR");
  if (!TheReportState().keep_log) return false;
  const int max_col = MaxCol();
  std::optional<ScreenModel> screen;
  if (max_col > 0) screen = Screen();

  std::string name;
  const std::unique_ptr<ReplacingFile> log = OpenLog(&name);
  if (log->fd() < 0) return false;
  const int fd = log->fd();
  auto line = [fd](std::string_view text) { FWriteLine(fd, text); };

  const std::time_t clock = std::time(nullptr);
  std::tm now{};
  localtime_r(&clock, &now);

  line(Centred(" Quavelin Error Log ", kTitleWidth, '-'));
  line("");
  line("Date...............: " + TodayText(now));
  line("Time...............: " + TimeText(now));
  line("");
  line("Application name...: " + InProgramText(ProgramPath()));
  line("Workstation name...: " + InProgramText(HostName()));
  line("Available memory...: " + std::to_string(AvailableMemoryKb()));
  line("Current disk.......: ");  // no drive letters on this system
  line("Current directory..: " + InProgramText(CurrentDirectoryText()));
  line("Free disk space....: " + std::to_string(FreeDiskBytes()));
  line("");
  line("Operating system...: " + InProgramText(OperatingSystemText()));
  line("Quavelin version...: " + VersionText());
  line("Quavelin built on..: " + BuildDateText());
  line("C/C++ compiler.....: " + CompilerText());
  line("Multi Threading....: NO");
  line("VM Optimization....: 0");
  line("");
  line("Current Area ......:1");
  line("");
  line(Centred(" Environmental Information ", kTitleWidth, '-'));
  line("");
  for (const Setting& setting : Settings()) line(SettingLabel(setting.name) + SettingText(setting));
  line("");
  line(max_col > 0 ? Centred("Detailed Work Area Items", max_col, '-')
                   : "Detailed Work Area Items ");
  line("");
  // One block per open local table would follow; this program opens none.
  line("");
  line(max_col > 0 ? Centred(" Internal Error Handling Information  ", max_col, '-')
                   : " Internal Error Handling Information  ");
  line("");
  line(Joined("Subsystem Call ....: ", error.SubSystem));
  line("System Code .......: " + StrValue(error.SubCode));
  line("Default Status ....: " + StrValue(error.CanDefault));
  line(Joined("Description .......: ", error.Description));
  line(Joined("Operation .........: ", error.Operation));
  line("Arguments .........: " + Arguments(error));
  line(Joined("Involved File .....: ", error.FileName));
  line("Dos Error Code ....: " + StrValue(error.OsCode));
  line("");
  line(" Trace Through:");
  line("----------------");
  line(Joined(TraceLineText(TextOf(error.ProcName), NumberOf(error.ProcLine), ""),
              error.ModuleName));
  for (int level = kFirstCallerLevel; !ProcName(level).empty(); ++level) {
    line(TraceLineText(ProcName(level), ProcLine(level), ProcFile(level)));
  }
  line("");
  line("");
  WriteScreenPicture(fd, screen);
  if (!log->Commit()) OutErr(ReportNotWritten(name, log->failure()));
  return false;
}

}  // namespace clientes
