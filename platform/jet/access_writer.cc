#include "platform/jet/access_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/data/data_error.h"
#include "platform/jet/jet_bytes.h"

namespace clientes {
namespace {

constexpr uint32_t kFreePageMapPage = 1, kCatalogueDefinitionPage = 2, kCataloguePage = 3,
                   kTableDefinitionPage = 4, kMapsPage = 5, kFirstDataPage = 6;
// A Jet 4 file holds at most 2 GB.
constexpr uint32_t kMaxPages = (uint32_t{1} << 31) / kJetPageSize;

// Usage maps. An inline map (type 0) is the map type, the first page it covers and a bitmap
// of 64 bytes, one bit per page; a reference map (type 1) is the map type and 17 page
// numbers of bitmap pages (type 0x05), each of which maps 32,736 pages after its 4-byte
// header, the first from page 0.
constexpr size_t kInlineMapBitmap = 64;
constexpr uint32_t kInlineMapPages = 8 * kInlineMapBitmap;
constexpr size_t kReferenceMapPointers = 17;
constexpr size_t kBitmapPageHeader = 4;
constexpr uint32_t kPagesPerBitmapPage = 8 * (kJetPageSize - kBitmapPageHeader);
// The last data page must leave room for the bitmap pages behind it.
constexpr uint32_t kMaxDataPagesEnd = kMaxPages - kReferenceMapPointers;

// The date every object of the file was created and changed: 1 January 2024.
constexpr double kCreated = 45292.0;

// The catalogue's objects: the container of the tables, under the root, holds every table.
constexpr int32_t kRootId = 0x0F000000, kTablesId = 0x0F000001;
constexpr int16_t kTableObject = 1, kContainerObject = 3;
constexpr int32_t kSystemObject = std::numeric_limits<int32_t>::min();  // flag 0x80000000

// MSysObjects as Jet defines it, and where its fields are in a record.
std::vector<JetColumn> CatalogueColumns() {
  return {
      {"Id", JetType::kLong},
      {"ParentId", JetType::kLong},
      {"Name", JetType::kText, 255},
      {"Type", JetType::kInteger},
      {"DateCreate", JetType::kDateTime},
      {"DateUpdate", JetType::kDateTime},
      {"Owner", JetType::kBinary, 255},
      {"Flags", JetType::kLong},
      {"Database", JetType::kMemo},
      {"Connect", JetType::kMemo},
      {"ForeignName", JetType::kText, 255},
      {"RmtInfoShort", JetType::kBinary, 255},
      {"RmtInfoLong", JetType::kOle},
      {"Lv", JetType::kOle},
      {"LvProp", JetType::kOle},
      {"LvModule", JetType::kOle},
      {"LvExtra", JetType::kOle},
  };
}
enum CatalogueField { kId, kParentId, kName, kType, kDateCreate, kDateUpdate, kOwner, kFlags };

std::vector<FieldValue> CatalogueRecord(int32_t id, int32_t parent, std::string name, int16_t type,
                                        int32_t flags) {
  std::vector<FieldValue> values(CatalogueColumns().size());
  values[kId] = id;
  values[kParentId] = parent;
  values[kName] = std::move(name);
  values[kType] = type;
  values[kDateCreate] = DateTime{kCreated};
  values[kDateUpdate] = DateTime{kCreated};
  values[kFlags] = flags;
  return values;
}

// An inline map of the pages [first, end). REQUIRES end <= kInlineMapPages.
std::string InlineMap(uint32_t first, uint32_t end) {
  std::string map(1 + 4 + kInlineMapBitmap, '\0');  // type 0, covering from page 0
  for (uint32_t page = first; page < end; ++page) {
    map[5 + page / 8] = static_cast<char>(map[5 + page / 8] | 1 << (page % 8));
  }
  return map;
}

// A reference map of the pages [first, end), whose bitmap pages are appended to
// `bitmap_pages` and numbered from `next_page` on. REQUIRES end <= kMaxPages.
std::string ReferenceMap(uint32_t first, uint32_t end, uint32_t next_page,
                         std::string& bitmap_pages) {
  std::string map(1 + 4 * kReferenceMapPointers, '\0');
  map[0] = 0x01;
  for (uint32_t chunk = first / kPagesPerBitmapPage; chunk * kPagesPerBitmapPage < end; ++chunk) {
    std::string bitmap(kJetPageSize, '\0');
    bitmap[0] = 0x05;  // a usage bitmap page
    bitmap[1] = 0x01;
    const uint32_t base = chunk * kPagesPerBitmapPage;
    for (uint32_t page = std::max(first, base); page < std::min(end, base + kPagesPerBitmapPage);
         ++page) {
      const uint32_t bit = page - base;
      const size_t at = kBitmapPageHeader + bit / 8;
      bitmap[at] = static_cast<char>(bitmap[at] | 1 << (bit % 8));
    }
    PutLittleEndian(map, 1 + 4 * chunk, next_page++);
    bitmap_pages += bitmap;
  }
  return map;
}

// RC4 over bytes[at, at + length), with the key Jet masks its header with.
void MaskWithRc4(std::string& bytes, size_t at, size_t length) {
  constexpr std::array<uint8_t, 4> kKey = {0xC7, 0xDA, 0x39, 0x6B};
  std::array<uint8_t, 256> state;
  for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (size_t i = 0; i < state.size(); ++i) {
    j = static_cast<uint8_t>(j + state[i] + kKey[i % kKey.size()]);
    std::swap(state[i], state[j]);
  }
  uint8_t i = 0;
  j = 0;
  for (size_t n = 0; n < length; ++n) {
    ++i;
    j = static_cast<uint8_t>(j + state[i]);
    std::swap(state[i], state[j]);
    bytes[at + n] =
        static_cast<char>(bytes[at + n] ^ state[static_cast<uint8_t>(state[i] + state[j])]);
  }
}

// Page 0. Offsets are those of the Jet 4 header; the RC4 mask covers 0x18 to 0x98.
std::string HeaderPage() {
  std::string page(kJetPageSize, '\0');
  page[1] = 0x01;
  page.replace(0x04, 16, std::string_view("Standard Jet DB\0", 16));
  PutLittleEndian(page, 0x14, uint32_t{1});     // Jet 4
  PutLittleEndian(page, 0x3C, uint16_t{1252});  // the code page; Jet 4 text is Unicode
  // 0x3E: the database key, 0: the pages are not encrypted.
  // 0x42: the password, 40 bytes, empty; each 4 bytes are masked with the creation date's
  // whole days.
  for (size_t at = 0x42; at < 0x42 + 40; at += 4) {
    PutLittleEndian(page, at, static_cast<int32_t>(kCreated));
  }
  PutLittleEndian(page, 0x6E, uint32_t{0x0409});  // the sort order: General
  PutLittleEndian(page, 0x72, kCreated);
  MaskWithRc4(page, 0x18, 128);
  return page;
}

AccessWriteError CannotWrite(const std::filesystem::path& path) {
  return AccessWriteError("The file " + Quoted(path.string()) +
                          " cannot be written: " + std::strerror(errno) + ".");
}

// Adds a record to one of the pages before the data and returns where it is. Only the maps
// page can fill up: it holds two maps for each memo field.
RecordPointer AddToFrontPage(JetDataPage& page, uint32_t page_number, std::string_view record) {
  const auto row = static_cast<uint32_t>(page.records());
  if (!page.Add(record)) {
    throw AccessWriteError(
        "The table has too many memo fields: their usage maps do not fit in the file's page "
        "of maps.");
  }
  return PointerTo(page_number, row);
}

// The maps of a table's pages, placed on the maps page, with empty maps for its long values.
TableMaps PlaceMaps(JetDataPage& maps, const JetTable& table, const std::string& used_pages) {
  const std::string no_pages = InlineMap(0, 0);
  TableMaps placed;
  placed.used_pages = AddToFrontPage(maps, kMapsPage, used_pages);
  placed.free_pages = AddToFrontPage(maps, kMapsPage, no_pages);
  for (size_t i = 0; i < table.LongValueColumns(); ++i) {
    const RecordPointer used = AddToFrontPage(maps, kMapsPage, no_pages);
    placed.long_values.emplace_back(used, AddToFrontPage(maps, kMapsPage, no_pages));
  }
  return placed;
}

}  // namespace

AccessFileWriter::AccessFileWriter(const std::filesystem::path& path, std::string table_name,
                                   std::vector<JetColumn> columns)
    : path_(path),
      table_name_(std::move(table_name)),
      table_(std::move(columns), false),
      page_(kTableDefinitionPage) {
  CheckJetName(table_name_);
  file_.reset(std::fopen(path_.c_str(), "wb"));
  if (!file_) {
    throw AccessWriteError("The file " + Quoted(path_.string()) +
                           " cannot be created: " + std::strerror(errno) + ".");
  }
  // The pages before the data are written last, when the table is complete; made now, they
  // refuse a definition or maps too large for their pages before any record is written.
  FrontPages(InlineMap(0, 0));
  Write(std::string(kFirstDataPage * kJetPageSize, '\0'));
}

AccessFileWriter::~AccessFileWriter() = default;

void AccessFileWriter::Append(const std::vector<FieldValue>& values) {
  const std::string record = table_.EncodeRecord(values, int64_t{records_} + 1);
  if (!page_.Add(record)) {
    CloseDataPage();
    page_.Add(record);
  }
  ++records_;
}

void AccessFileWriter::CloseDataPage() {
  if (kFirstDataPage + data_pages_ + 1 > kMaxDataPagesEnd) {
    throw AccessWriteError("The table does not fit in an Access file, which holds at most 2 GB.");
  }
  Write(page_.bytes());
  ++data_pages_;
  page_ = JetDataPage(kTableDefinitionPage);
}

void AccessFileWriter::Finish() {
  if (page_.records() > 0) CloseDataPage();
  const uint32_t data_end = kFirstDataPage + data_pages_;
  std::string bitmap_pages;
  const std::string used_pages =
      data_end <= kInlineMapPages ? InlineMap(kFirstDataPage, data_end)
                                  : ReferenceMap(kFirstDataPage, data_end, data_end, bitmap_pages);
  Write(bitmap_pages);

  const std::string front = FrontPages(used_pages);
  if (std::fseek(file_.get(), 0, SEEK_SET) != 0) throw CannotWrite(path_);
  Write(front);
  if (std::fclose(file_.release()) != 0) throw CannotWrite(path_);
}

std::string AccessFileWriter::FrontPages(const std::string& used_pages) const {
  const JetTable catalogue(CatalogueColumns(), true);
  JetDataPage catalogue_records(kCatalogueDefinitionPage);
  const std::vector<FieldValue> objects[] = {
      CatalogueRecord(kTablesId, kRootId, "Tables", kContainerObject, 0),
      CatalogueRecord(kCatalogueDefinitionPage, kTablesId, "MSysObjects", kTableObject,
                      kSystemObject),
      CatalogueRecord(kTableDefinitionPage, kTablesId, table_name_, kTableObject, 0),
  };
  for (const std::vector<FieldValue>& object : objects) {
    AddToFrontPage(
        catalogue_records, kCataloguePage,
        catalogue.EncodeRecord(object, static_cast<int64_t>(catalogue_records.records()) + 1));
  }

  JetDataPage maps(0);
  const TableMaps catalogue_maps =
      PlaceMaps(maps, catalogue, InlineMap(kCataloguePage, kCataloguePage + 1));
  const TableMaps table_maps = PlaceMaps(maps, table_, used_pages);
  // Page 1, the map of the pages that are free to be used again: none. Its table page is
  // given as 1, as in the files Access writes.
  JetDataPage free_pages(kFreePageMapPage);
  AddToFrontPage(free_pages, kFreePageMapPage, InlineMap(0, 0));

  return HeaderPage() + free_pages.bytes() +
         catalogue.Definition(std::size(objects), catalogue_maps) + catalogue_records.bytes() +
         table_.Definition(records_, table_maps) + maps.bytes();
}

void AccessFileWriter::Write(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    throw CannotWrite(path_);
  }
}

}  // namespace clientes
