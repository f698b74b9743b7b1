/*
 * Leads the user through saving on the status line: the name, consent to replace, progress, and a
 * closing sentence returned to the caller. The record set does the writing, reached by the message
 * SAVECSV inside Guarded, whose handler turns an error into that sentence.
 */
#include "tabla/csv_save.h"

#include <filesystem>
#include <system_error>

#include "console/console.h"
#include "core/object.h"
#include "errors/error_object.h"
#include "errors/guarded.h"
#include "tabla/screen_lines.h"
#include "tabla/waiting.h"

namespace clientes::tabla {
namespace {

// Asks a question of yes or no on the status line; Esc is no.
bool AskYes(const std::string& question) {
  ShowLine(MaxRow(), " " + question + " (y/n) ");
  for (;;) {
    const int key = Inkey(0, kMaskKeys);
    if (key == 'y' || key == 'Y') return true;
    // A key of 0 counts as no, so a wait that ends without a key never replaces a file.
    if (key == 'n' || key == 'N' || key == keys::kEsc || key == 0) return false;
  }
}

}  // namespace

std::string SaveShownAsCsv(const Value& recordset, const std::vector<int>& shown) {
  const std::optional<std::string> name = ReadLine(MaxRow(), " Save as CSV to: ");
  if (!name || name->empty()) return "";
  std::error_code error;
  // With an error code the check does not throw; if it fails, exists is false and no question is
  // asked.
  const bool exists = std::filesystem::exists(*name, error);
  if (exists && !AskYes("The file " + *name + " exists. Replace it?")) {
    return "not saved: " + *name + " is as it was";
  }
  // The order is the name, leave to replace, then the field numbers; leave is true only after a
  // yes.
  std::vector<Value> arguments = {Value::String(*name), Value::Logical(exists)};
  for (int field : shown) arguments.push_back(Value::Integer(field));
  ShowLine(MaxRow(), " Saving to " + *name + "... (Esc stops)");
  // Esc or Ctrl+C stops it through the program's wait watch.
  const Activity saving("Saving to " + *name);
  std::string failure;
  Guarded(
      [&] {
        Send(recordset, "SAVECSV", arguments);
        return Value();
      },
      [&](const ErrorRef& refused) {
        failure = refused && refused->Description.IsString() ? refused->Description.Str()
                                                             : "the record set refused it";
        return Value();
      });
  if (!failure.empty()) return failure;
  return "saved to " + *name;
}

}  // namespace clientes::tabla
