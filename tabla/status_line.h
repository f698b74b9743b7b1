// The status line under a table: the table's name, the record ("record n", "of N" once the
// number is known), the current field's name and type, and a message. What does not fit
// gives way in this order: the table's name is cut (with a mark), the field goes, and a
// message that does not fit beside the record even so goes on the lines above the status
// line, cut between words; the record and the message are never cut.
#ifndef CLIENTES_TABLA_STATUS_LINE_H_
#define CLIENTES_TABLA_STATUS_LINE_H_

#include <string>
#include <vector>

namespace clientes::tabla {

struct Status {
  std::string table;
  std::string place;    // "record 12 of 40", "no records"
  std::string field;    // "name: Text (30)", or empty
  std::string message;  // or empty
};

// The lines to draw at the bottom of a screen `width` cells wide, top first: the last
// one is the status line.
std::vector<std::string> StatusLines(const Status& status, int width);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_STATUS_LINE_H_
