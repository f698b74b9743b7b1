// AccessFileWriter: writes a new Access file (Jet 4, .mdb) holding one user table, record by
// record, in the file format as mdbtools documents it.
//
// The file's pages: 0 the database header, whose 128 bytes from offset 0x18 are masked with
// RC4 as Jet masks them (no password, no encryption); 1 the map of free pages, empty; 2 the
// definition of the system catalogue MSysObjects and 3 its records (the "Tables" container,
// MSysObjects and the user table); 4 the user table's definition; 5 the usage maps of both
// tables and of their memo and OLE columns; from 6 on the user table's data pages, filled in
// the order the records come. A table that reaches past page 511 has a reference map (type
// 1) whose bitmap pages follow the data; a smaller one an inline map (type 0). There are no
// indexes. The same table and records always give the same bytes.
//
// The file at `path` is replaced and written in place; a caller that must never show a
// partial file writes beside it and renames it (demo/make-demo does). Every failure is an
// AccessWriteError (jet_table.h): a value the table cannot hold, a record longer than a
// page, a file past the format's 2 GB, a failed write. The partial file is then left to the
// caller. Not copyable; one thread.
#ifndef CLIENTES_PLATFORM_JET_ACCESS_WRITER_H_
#define CLIENTES_PLATFORM_JET_ACCESS_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/field_value.h"
#include "platform/jet/jet_data_page.h"
#include "platform/jet/jet_table.h"

namespace clientes {

class AccessFileWriter {
 public:
  // Creates the file, replacing one of that name. Throws AccessWriteError when the table
  // cannot be defined (see JetTable and CheckJetName; also a definition larger than a page,
  // or more memo fields than the page of usage maps has room for), or the file cannot be
  // created.
  AccessFileWriter(const std::filesystem::path& path, std::string table_name,
                   std::vector<JetColumn> columns);
  ~AccessFileWriter();
  AccessFileWriter(const AccessFileWriter&) = delete;
  AccessFileWriter& operator=(const AccessFileWriter&) = delete;

  // Adds one record. REQUIRES values.size() == the number of columns, and no Finish yet.
  void Append(const std::vector<FieldValue>& values);

  // Writes the catalogue, the definitions, the maps and the header, and closes the file.
  // REQUIRES it is called once, last.
  void Finish();

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  void CloseDataPage();
  // The pages before the data, for a table whose pages `used_pages` maps.
  std::string FrontPages(const std::string& used_pages) const;
  void Write(const std::string& bytes);

  std::filesystem::path path_;
  std::string table_name_;
  JetTable table_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  JetDataPage page_;  // the data page being filled
  uint32_t data_pages_ = 0;
  uint32_t records_ = 0;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_JET_ACCESS_WRITER_H_
