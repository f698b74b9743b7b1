#include "tabla/status_line.h"

#include <algorithm>

#include "console/screen_text.h"
#include "tabla/field_display.h"
#include "tabla/screen_lines.h"

namespace clientes::tabla {
namespace {

constexpr const char* kSeparator = "  \xE2\x94\x82 ";  // two blanks, │, a blank
// The least of the table's name a status line shows.
constexpr int kLeastName = 12;

int Width(const std::string& text) { return static_cast<int>(TextCells(text)); }

// " " and the name, cut to what `tail` leaves of the width, and the tail.
std::string Line(const std::string& table, const std::string& tail, int width) {
  return " " + FittedText(table, width - 1 - Width(tail)) + tail;
}

}  // namespace

std::vector<std::string> StatusLines(const Status& status, int width) {
  const int least = std::min(Width(status.table), kLeastName);
  const auto fits = [&](const std::string& tail) { return 1 + least + Width(tail) <= width; };
  const std::string place = kSeparator + status.place;
  const std::string field = status.field.empty() ? "" : kSeparator + status.field;
  const std::string message = status.message.empty() ? "" : kSeparator + status.message;
  // The message before the field.
  if (fits(place + field + message)) return {Line(status.table, place + field + message, width)};
  if (!message.empty() && fits(place + message)) {
    return {Line(status.table, place + message, width)};
  }
  const std::string tail = fits(place + field) ? place + field : place;
  if (message.empty()) return {Line(status.table, tail, width)};
  std::vector<std::string> lines;
  for (const std::string& part : WrapText(status.message, width - 2)) lines.push_back(" " + part);
  lines.push_back(Line(status.table, tail, width));
  return lines;
}

}  // namespace clientes::tabla
