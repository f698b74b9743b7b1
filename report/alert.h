// The alert box: a message in a framed box in the middle of the screen with a row of choices
// under it. Alert draws over whatever is on the screen, waits until the user picks a choice
// and puts back the screen region and the cursor it found before it returns.
//
// The no-alert switch ("NOALERT", see report/switches.h) is read once, at the first call, and
// kept for the run; while it is on, Alert draws nothing and answers nil. Alert raises no
// errors and does not check that the box fits in width; a box taller than the screen keeps
// its frame and its choices and shows the message lines that fit. On a display without
// colours the message is plain and the selected choice in reverse video, whatever colours
// were asked for. A call owns the screen from drawing to closing.
#ifndef CLIENTES_REPORT_ALERT_H_
#define CLIENTES_REPORT_ALERT_H_

#include <string>
#include <vector>

#include "core/value.h"

namespace clientes {

// Lines of the message: a string (other kinds turned into one first) split at every ";"
// and wrapped at 58 characters; for an array, its string elements as they stand.
inline constexpr size_t kAlertWrapWidth = 58;

// Shows the box and returns the number (from 1) of the chosen entry among the usable
// choices, 0 when the user pressed Esc, nil when the no-alert switch is on.
//   message: a string whose ";" separate lines, an array of lines, or any value (shown as
//            its text: a number without leading blanks, a date in the date format, ".T." or
//            ".F.", "CLASS Object", "{||...}", otherwise "NIL").
//   choices: an array; its non-empty strings are the choices, "Ok" when none is left.
//   colour:  "normal,highlight" colour pairs; default "W+/R" and "W+/B".
//   delay:   seconds to wait for a key before the current choice is taken; 0 or absent
//            waits without limit.
Value Alert(const Value& message, const Value& choices = Value(), const Value& colour = Value(),
            const Value& delay = Value());
// Called without arguments: settles the no-alert switch and answers nil.
Value Alert();

// Switches the no-alert flag off for the rest of the run.
void __NoNoAlert();

// The pieces Alert builds a box from.
std::vector<std::string> AlertLines(const Value& message);
std::vector<std::string> AlertChoices(const Value& choices);

struct AlertColours {
  std::string normal;     // frame, inside, message and the choices not selected
  std::string highlight;  // the selected choice
};
AlertColours AlertColoursOf(const Value& colour);

}  // namespace clientes

#endif  // CLIENTES_REPORT_ALERT_H_
