// clientes-query "<connection string>" "<query>": runs a query through the automation bridge
// exactly as the browser reaches its record set (the same objects, sends and conversions)
// and prints the rows as the bridge delivers them: one line per row, per field its kind
// letter, ":" and its display text, fields separated by tabs. Fields come whole (the browser
// asks for only a window's width of each). Exits 0; on any failure prints the error's
// description on the error output and exits 1.
//
// Values and messages come from files others made, so nothing of them reaches the terminal
// as a control: every control byte is written as an escape (\t, \n, \xHH such as \x00 and
// \x1b) and a backslash as \\, on both outputs. A line then holds exactly one row and every
// field of it, whatever the field holds.
//
// A connection string naming a database server may hold a password (its Password, or a
// server name with one in Data Source): the argument is written over at once with the
// string without it, so that ps and /proc/PID/cmdline never show it.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "automation/ole_bridge.h"
#include "automation/tole_auto.h"
#include "core/code_page_850.h"
#include "core/object.h"
#include "core/raise.h"
#include "core/trace.h"
#include "core/value_text.h"
#include "errors/error_object.h"
#include "errors/launch.h"
#include "platform/ado/register.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"
#include "platform/postgres/server_name.h"
#include "record_browse/recordset_source.h"

namespace clientes {
namespace {

// The description of the error that ended the run.
std::string g_failure;

// Every error ends the run: the handler keeps the description and asks for the end.
Value EndOnError(std::span<Value> args) {
  ErrorRef error = args.empty() ? nullptr : AsError(args[0]);
  g_failure = error ? TextOf(error->Description) : "unknown error";
  RequestQuit();
  return Value();
}

// `text` with its control bytes (below 0x20, and 0x7F) and backslashes as escapes.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    } else {
      out += c;
    }
  }
  return out;
}

// Program text (code page 850) as UTF-8 for the terminal, its controls escaped.
std::string TerminalText(std::string_view ansi) { return CodePage850ToUtf8(Escaped(ansi)); }

// Writes a whole line, NUL bytes and all (there are none once escaped).
void WriteLine(FILE* out, std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
}

// The text the browse would show for a value, in UTF-8 for the terminal.
std::string DisplayText(const Value& v) {
  std::string text;
  switch (v.kind()) {
    case Kind::kNil:
      text = "NIL";
      break;
    case Kind::kString:
    case Kind::kMemo:
    case Kind::kNumber:
    case Kind::kDate:
    case Kind::kLogical:
      text = Transform(v, Value());
      break;
    default:
      text = CStr(v);
      break;
  }
  return TerminalText(text);
}

void PrintRows(const std::string& connection_string, const std::string& query) {
  Value connection = CreateObject(Value::String("adodb.connection"));
  Send(connection, "OPEN", {Value::String(connection_string)});
  Value records = CreateObject(Value::String("adodb.recordset"));
  OpenRecordset(records, connection, query, 3);
  const int64_t field_count = Send(Send(records, "FIELDS"), "COUNT").Int();
  if (Send(records, "EOF").Bool()) return;
  Send(records, "MOVEFIRST");
  while (!Send(records, "EOF").Bool()) {
    std::string line;
    for (int64_t k = 0; k < field_count; ++k) {
      Value value = FieldValue(records, static_cast<int>(k));
      if (k > 0) line += '\t';
      line += value.Type();
      line += ':';
      line += DisplayText(value);
    }
    WriteLine(stdout, std::move(line));
    Send(records, "MOVE", {Value::Integer(1)});
  }
}

// The connection string of a server without its password, in place of the argument; the
// program goes on with its own copy of the whole.
void HidePassword(char* argument) {
  try {
    const ConnectionString parsed = ConnectionString::Parse(argument);
    if (IsPostgresProvider(parsed.Get("Provider").value_or(""))) {
      OverwriteArgument(argument, ShownConnectionString(parsed));
    }
  } catch (const DataError&) {
    return;  // not a connection string: the connection says so when it is opened with it
  }
}

int Run(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: clientes-query \"<connection string>\" \"<query>\"\n", stderr);
    return 1;
  }
  const std::string connection_string = argv[1];
  HidePassword(argv[1]);
  InstallErrorSystem();
  ErrorBlock(MakeBlock("CLIENTES-QUERY", EndOnError));
  AutomationSession automation;
  RegisterDataAccessClasses();
  Routine routine("MAIN");
  try {
    PrintRows(connection_string, argv[2]);
  } catch (const ProgramEnd&) {
    WriteLine(stderr, TerminalText(g_failure));
    return 1;
  } catch (const std::exception& thrown) {  // from beneath the error road: its text (UTF-8)
    WriteLine(stderr, Escaped(thrown.what()));
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace clientes

int main(int argc, char** argv) { return clientes::Run(argc, argv); }
