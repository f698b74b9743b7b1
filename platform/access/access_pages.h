// The data pages of one table of an open Access file, in the order its usage map gives them
// (the file's order), which is the order of the table's records.
//
// For the reader process only (access_server.h). libmdb finds only the page that follows a
// given one, so the pages met so far are kept; the page before any of them is then known
// too. The whole list is read from the map the first time it is needed (the last page, or
// all of them). Every page of the list must be a sound data page of the table: the reader
// checks each page it reads (access_checks.h). The handle and table must outlive this object.
#ifndef CLIENTES_PLATFORM_ACCESS_ACCESS_PAGES_H_
#define CLIENTES_PLATFORM_ACCESS_ACCESS_PAGES_H_

// glib first: mdbtools.h includes it inside extern "C", where its C++ parts cannot be.
#include <glib.h>
#include <mdbtools.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace clientes {

// Thrown where the records of a table cannot be read because the file is damaged.
struct DamagedTable {};

class TablePages {
 public:
  TablePages(MdbHandle* mdb, MdbTableDef* table) : mdb_(mdb), table_(table) {}

  // The page after `page` (after 0: the first), or none after the last. Each of these throws
  // DamagedTable when the usage map cannot be read.
  std::optional<uint32_t> After(uint32_t page);
  // The page before `page`, or none before the first.
  std::optional<uint32_t> Before(uint32_t page);
  // The last page, or none for a table without pages.
  std::optional<uint32_t> Last();
  const std::vector<uint32_t>& All();

 private:
  // Adds the page that follows the last one known; false when the map has no more.
  bool Extend();

  MdbHandle* mdb_;
  MdbTableDef* table_;
  std::vector<uint32_t> pages_;  // ascending; every page of the map up to the last of them
  bool complete_ = false;        // the last of them is the map's last
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ACCESS_ACCESS_PAGES_H_
