/*
 * Packs records into a page from both ends: the offsets grow upwards behind the header, the
 * records downwards from the end, and the page is full when the two would meet.
 */
#include "platform/jet/jet_data_page.h"

#include "platform/jet/jet_bytes.h"

namespace clientes {
namespace {

constexpr size_t kFreeSpaceAt = 2, kTablePageAt = 4, kRecordCountAt = 12;
constexpr size_t kHeaderSize = 14;
constexpr size_t kOffsetSize = 2;

}  // namespace

size_t JetDataPage::MaxRecordSize() { return kJetPageSize - kHeaderSize - kOffsetSize; }

JetDataPage::JetDataPage(uint32_t table_page) : bytes_(kJetPageSize, '\0'), lowest_(kJetPageSize) {
  bytes_[0] = 0x01;  // a data page
  bytes_[1] = 0x01;
  PutLittleEndian(bytes_, kFreeSpaceAt, static_cast<uint16_t>(lowest_ - kHeaderSize));
  PutLittleEndian(bytes_, kTablePageAt, table_page);
}

bool JetDataPage::Add(std::string_view record) {
  const size_t offsets_end = kHeaderSize + kOffsetSize * (records_ + 1);
  // The record's own offset is counted too: on an empty page the offsets would end at 16, so 4080
  // bytes just fit (16 + 4080 = 4096) and 4081 do not.
  if (records_ == kMaxRecords || offsets_end + record.size() > lowest_) return false;
  lowest_ -= record.size();
  bytes_.replace(lowest_, record.size(), record);
  PutLittleEndian(bytes_, offsets_end - kOffsetSize, static_cast<uint16_t>(lowest_));
  ++records_;
  PutLittleEndian(bytes_, kRecordCountAt, static_cast<uint16_t>(records_));
  PutLittleEndian(bytes_, kFreeSpaceAt, static_cast<uint16_t>(lowest_ - offsets_end));
  return true;
}

}  // namespace clientes
