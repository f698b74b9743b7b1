// The engine interface behind the automation objects: a database file opened read-only and
// the result sets of its queries.
//
// OpenDatabase chooses the engine by the file's content (SQLite 3, or Access Jet 3, Jet 4 or
// ACE) and refuses anything else. A ResultSet is a keyset: its rows have fixed ordinal
// positions 0..RowCount()-1 in the query's order and can be read in any order at the same
// cost. A ResultSet keeps whatever it needs of its database alive, so it may outlive the
// Database object that made it. Every failure is a DataError with a sentence for the user.
#ifndef CLIENTES_PLATFORM_ADO_DATABASE_H_
#define CLIENTES_PLATFORM_ADO_DATABASE_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ado/field_value.h"

namespace clientes {

class ResultSet {
 public:
  virtual ~ResultSet() = default;

  virtual const std::vector<ColumnInfo>& Columns() const = 0;
  virtual int64_t RowCount() const = 0;
  // The value of one field. A text longer than `longest` characters, or bytes longer than
  // `longest` bytes, may come cut to that length (0: never cut); an engine that can read a
  // long field's start alone does so. REQUIRES 0 <= row < RowCount() and column <
  // Columns().size(). Throws DataError when the row can no longer be read (the file changed
  // or is locked).
  virtual FieldValue Read(int64_t row, size_t column, size_t longest) = 0;
};

// A result whose rows are all held in memory.
class HeldResultSet : public ResultSet {
 public:
  HeldResultSet(std::vector<ColumnInfo> columns, std::vector<std::vector<FieldValue>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  int64_t RowCount() const override { return static_cast<int64_t>(rows_.size()); }
  FieldValue Read(int64_t row, size_t column, size_t /*longest*/) override {
    return rows_[row][column];
  }

 private:
  std::vector<ColumnInfo> columns_;
  std::vector<std::vector<FieldValue>> rows_;
};

class Database {
 public:
  virtual ~Database() = default;

  // Runs a query and returns its rows. Throws DataError naming the query's table or the
  // engine's complaint.
  virtual std::unique_ptr<ResultSet> Query(std::string_view query) = 0;
};

// Opens the database file at path (absolute). Throws DataError when the file does not exist
// (it is never created), is not a database of a known format, is locked or damaged.
std::unique_ptr<Database> OpenDatabase(const std::filesystem::path& path);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_DATABASE_H_
