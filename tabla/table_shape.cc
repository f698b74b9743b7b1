/*
 * Sends sorts, filters and frequency counts to a record set by message name, and keeps a local
 * copy of the sort keys and filters for the status line. Requests go through one guarded runner
 * that turns an error into false and a message. The copy changes only after the record set has
 * accepted the request, so a refused one leaves the status text as it was. Filters behave as a
 * stack: the last one added is the first removed.
 */
#include "tabla/table_shape.h"

#include <algorithm>
#include <utility>

#include "console/console.h"
#include "core/object.h"
#include "errors/error_object.h"
#include "errors/guarded.h"

namespace clientes::tabla {

std::string CriteriaName(const std::string& name) { return "[" + name + "]"; }

TableShape::TableShape(Value recordset, std::vector<std::string> names)
    : recordset_(std::move(recordset)), names_(std::move(names)) {}

bool TableShape::Run(const std::function<void()>& send, std::string* message) {
  // Esc or Ctrl+C stops it through the program's wait watch (waiting.h); the keys typed
  // meanwhile are read after it.
  bool failed = false;
  Guarded(
      [&] {
        send();
        return Value();
      },
      [&](const ErrorRef& error) {
        // The flag carries the failure out of the callback, since the value Guarded answers is not
        // used.
        failed = true;
        *message = error && error->Description.IsString() && !error->Description.Str().empty()
                       ? error->Description.Str()
                       : "the record set refused it";
        return Value();
      });
  return !failed;
}

// Sends the whole key list each time: city up then name down becomes "[city], [name] DESC", and an
// empty list sends "". Each field must be an index within names_, which is not checked here.
bool TableShape::SendSort(std::vector<std::pair<size_t, bool>> sort, std::string* message) {
  std::string text;
  for (const auto& [field, descending] : sort) {
    text += (text.empty() ? "" : ", ") + CriteriaName(names_[field]) + (descending ? " DESC" : "");
  }
  if (!Run([&] { Send(recordset_, "_SORT", {Value::String(text)}); }, message)) return false;
  sort_ = std::move(sort);
  return true;
}

bool TableShape::Sort(size_t field, bool descending, std::string* message) {
  // Edits a copy, so sort_ survives a refusal. A key that changes direction keeps its rank among
  // the keys.
  std::vector<std::pair<size_t, bool>> sort = sort_;
  const auto it = std::find_if(sort.begin(), sort.end(), [field](const std::pair<size_t, bool>& k) {
    return k.first == field;
  });
  if (it == sort.end()) {
    sort.emplace_back(field, descending);
  } else if (it->second == descending) {
    sort.erase(it);
  } else {
    it->second = descending;
  }
  return SendSort(std::move(sort), message);
}

bool TableShape::ClearSort(std::string* message) {
  // With no keys nothing is sent and *message stays untouched.
  if (sort_.empty()) return false;
  return SendSort({}, message);
}

namespace {

// A condition as the record set writes it ("[city] = 'Madrid'", "[name] LIKE '*an*'",
// "(id > 5)"), as the status line writes it ("city = 'Madrid'", "name ~ an", "(id > 5)").
std::string ShortCondition(const std::string& condition) {
  // For "[city] = 'Madrid'" close is 5, so the name is "city" and the rest, from 7, is "=
  // 'Madrid'".
  const size_t close = condition.find("] ");
  if (!condition.starts_with("[") || close == std::string::npos) return condition;
  const std::string name = condition.substr(1, close - 1);
  std::string rest = condition.substr(close + 2);
  if (rest.starts_with("LIKE '*") && rest.ends_with("*'")) {
    std::string text;
    // Drops the 7 characters of "LIKE '*" and the 2 of "*'": "LIKE '*an*'" has 11, which leaves
    // the 2 of "an".
    const std::string quoted = rest.substr(7, rest.size() - 9);
    for (size_t i = 0; i < quoted.size(); ++i) {
      text += quoted[i];
      // A doubled quote stands for one, so "O''Brien" reads "O'Brien".
      if (quoted[i] == '\'' && i + 1 < quoted.size() && quoted[i + 1] == '\'') ++i;
    }
    return name + " ~ " + text;
  }
  if (rest == "IS NULL") return name + " is null";
  return name + " " + rest;
}

}  // namespace

// Finds the new condition by length, relying on the record set appending it after " AND ". With
// "[city] = 'Madrid'" (17 characters) held before, the new one starts at 22. Call it once after
// each accepted filter, while filter_ still holds the earlier text.
void TableShape::NoteFilterAdded() {
  const Value filter = Send(recordset_, "FILTER");
  const std::string now = filter.IsString() ? filter.Str() : "";
  const size_t before = filter_.empty() ? 0 : filter_.size() + std::string(" AND ").size();
  // The clamp keeps substr from throwing when the text read back is shorter than expected.
  filters_.push_back(ShortCondition(now.substr(std::min(before, now.size()))));
  filter_ = now;
}

bool TableShape::FilterHolding(size_t field, const std::string& text, std::string* message) {
  const bool done = Run(
      [&] {
        Send(recordset_, "FILTERHOLDING", {Value::String(names_[field]), Value::String(text)});
      },
      message);
  if (done) NoteFilterAdded();
  return done;
}

bool TableShape::FilterEqual(size_t field, const Value& source, std::string* message) {
  const bool done = Run(
      [&] {
        if (source.IsNil()) {
          Send(recordset_, "FILTEREQUAL", {Value::String(names_[field])});
        } else {
          Send(recordset_, "FILTEREQUAL", {Value::String(names_[field]), source});
        }
      },
      message);
  if (done) NoteFilterAdded();
  return done;
}

bool TableShape::FilterWhere(const std::string& condition, std::string* message) {
  const bool done =
      Run([&] { Send(recordset_, "FILTERWHERE", {Value::String(condition)}); }, message);
  if (done) NoteFilterAdded();
  return done;
}

bool TableShape::RemoveFilter(std::string* message) {
  if (filters_.empty()) return false;
  const bool done = Run([&] { Send(recordset_, "REMOVEFILTER"); }, message);
  if (done) {
    filters_.pop_back();
    // Read again so that the next added filter is cut at the right length.
    const Value filter = Send(recordset_, "FILTER");
    filter_ = filter.IsString() ? filter.Str() : "";
  }
  return done;
}

Value TableShape::Frequencies(size_t field, std::string* message) {
  Value groups;
  // The result of Run can be ignored, because groups stays nil when the request fails.
  Run([&] { groups = Send(recordset_, "FREQUENCIES", {Value::String(names_[field])}); }, message);
  return groups;
}

std::string TableShape::StatusText() const {
  std::string text;
  for (const auto& [field, descending] : sort_) {
    text += (text.empty() ? "" : " ") + std::string(descending ? "\xE2\x86\x93" : "\xE2\x86\x91") +
            names_[field];
  }
  for (size_t i = 0; i < filters_.size(); ++i) {
    // The bar divides sort keys from filters and the dot divides filters: "↑city  │ name ~ an ·
    // (id > 5)". Without sort keys the first filter has no separator.
    text += (i > 0 ? " \xC2\xB7 " : text.empty() ? "" : "  \xE2\x94\x82 ") + filters_[i];
  }
  return text;
}

}  // namespace clientes::tabla
