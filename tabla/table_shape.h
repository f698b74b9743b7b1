// What reshapes a table's records in tabla: its sort keys and its filters. The record set
// keeps them and the engine applies them (Sort, Filter and the data source's own filter
// members, platform/ado/recordset.h); this keeps what the status line says of them.
//
// Each change is sent to the record set while the user may stop it with Esc or Ctrl+C
// (the program's wait watch, waiting.h); a change that fails or is stopped leaves the records as
// they were and says why. Failures of
// the record set reach the error handler only where nothing could say why on the screen.
#ifndef CLIENTES_TABLA_TABLE_SHAPE_H_
#define CLIENTES_TABLA_TABLE_SHAPE_H_

#include <functional>
#include <string>
#include <vector>

#include "core/value.h"

namespace clientes::tabla {

class TableShape {
 public:
  // `names`: the record set's fields' names, by 0-based field.
  TableShape(Value recordset, std::vector<std::string> names);

  // Each answers whether the records changed (they then start again at the first); when
  // they did not, *message says why.
  //
  // Sorts by `field` up or down: a field not yet sorted by is added as a further key, one
  // already sorted by turns that way, and one already sorted that way is taken off.
  bool Sort(size_t field, bool descending, std::string* message);
  bool ClearSort(std::string* message);
  bool FilterHolding(size_t field, const std::string& text, std::string* message);
  // Keeps the records whose field equals that of the current record, or, with `source`, the
  // value the current record of that record set holds in its first field.
  bool FilterEqual(size_t field, const Value& source, std::string* message);
  bool FilterWhere(const std::string& condition, std::string* message);
  bool RemoveFilter(std::string* message);

  // The record set of `field`'s values with their counts (Frequencies), or nil with
  // *message saying why.
  Value Frequencies(size_t field, std::string* message);

  bool Filtered() const { return !filters_.empty(); }
  // "↑city ↓name" and the filters ("city = 'Madrid' · name ~ ana · (id > 5)"), for the
  // status line; "" for the table's own records.
  std::string StatusText() const;

 private:
  // Runs `send` as an operation the user may stop; false, with *message, when it failed.
  bool Run(const std::function<void()>& send, std::string* message);
  bool SendSort(std::vector<std::pair<size_t, bool>> sort, std::string* message);
  // Notes the filter the record set has added last, as the status line writes it.
  void NoteFilterAdded();

  Value recordset_;
  std::vector<std::string> names_;
  std::vector<std::pair<size_t, bool>> sort_;  // field, descending
  std::string filter_;                         // as the record set reads it back
  std::vector<std::string> filters_;           // each as the status line writes it
};

// A field's name as the record set's criteria write it: in brackets.
std::string CriteriaName(const std::string& name);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_TABLE_SHAPE_H_
