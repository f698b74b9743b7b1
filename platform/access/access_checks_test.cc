// The checks of a data page against what it says of itself, on a small sound page and on
// each way it can disagree.
#include "platform/access/access_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace clientes {
namespace {

constexpr size_t kPageSize = 4096;
constexpr size_t kSlotsAt = 12;  // Jet 4
constexpr uint32_t kOwner = 4;

// Stores the low byte first, the order in which DataPageSlots reads its 16-bit numbers.
void Put16(std::vector<unsigned char>& page, size_t at, uint16_t value) {
  page[at] = static_cast<unsigned char>(value & 0xff);
  page[at + 1] = static_cast<unsigned char>(value >> 8);
}

// A data page of table kOwner with rows of these lengths (0: an empty deleted slot).
std::vector<unsigned char> DataPage(const std::vector<size_t>& lengths) {
  std::vector<unsigned char> page(kPageSize, 0);
  page[0] = 1;
  page[1] = 1;
  // The owner is 32 bits wide; one byte is enough because kOwner is below 256 and the page starts
  // zeroed.
  page[4] = kOwner;
  Put16(page, kSlotsAt, static_cast<uint16_t>(lengths.size()));
  size_t end = kPageSize;
  for (size_t i = 0; i < lengths.size(); ++i) {
    // Rows fill the page downwards, so lengths 40, 0, 25, 100 start at 4056, 4056, 4031 and 3931.
    // The lengths must fit above the slot table, or this wraps.
    end -= lengths[i];
    Put16(page, kSlotsAt + 2 + 2 * i, static_cast<uint16_t>(end | (lengths[i] == 0 ? 0xC000 : 0)));
  }
  // Written after the loop, since it needs the last row's start: here 3931 - 22 = 3909 bytes free.
  Put16(page, 2, static_cast<uint16_t>(end - (kSlotsAt + 2 + 2 * lengths.size())));
  return page;
}

TEST(DataPageSlots, ASoundPageGivesItsSlotsAndEveryDisagreementNone) {
  const std::vector<unsigned char> sound = DataPage({40, 0, 25, 100});
  // The deleted slot counts too. An assertion that stops the test, as the damage cases prove
  // nothing unless the undamaged page is accepted.
  ASSERT_EQ(DataPageSlots(sound, kSlotsAt, kOwner), 4u);
  EXPECT_EQ(RowSlot(sound, kSlotsAt, 1) & kNoRecord, kNoRecord);

  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> damage;
  };
  // Limits for the values below: the slot table ends at 22, and row 0 starts at 4056, so a row 2
  // at 4066 overlaps it.
  const Case cases[] = {
      {"another type of page", [](auto& p) { p[0] = 2; }},
      {"a second byte other than 1", [](auto& p) { p[1] = 0; }},
      {"another table's page", [](auto& p) { p[4] = kOwner + 1; }},
      {"more slots than the page holds", [](auto& p) { Put16(p, kSlotsAt, 4000); }},
      {"a row starting inside the slot table", [](auto& p) { Put16(p, kSlotsAt + 2, 16); }},
      {"a row past the end of the page", [](auto& p) { Put16(p, kSlotsAt + 2, 4100); }},
      {"a row overlapping the one before it",
       [](auto& p) { Put16(p, kSlotsAt + 2 + 2 * 2, static_cast<uint16_t>(kPageSize - 30)); }},
      {"a record of no bytes",
       [](auto& p) { Put16(p, kSlotsAt + 2 + 2 * 1, static_cast<uint16_t>(kPageSize - 40)); }},
      {"free space other than the room left", [](auto& p) { p[2] ^= 1; }},
  };
  for (const Case& c : cases) {
    // A fresh copy each time, so that damages do not add up.
    std::vector<unsigned char> page = sound;
    c.damage(page);
    EXPECT_EQ(DataPageSlots(page, kSlotsAt, kOwner), std::nullopt) << c.name;
  }
  // Zero slots is a valid answer, distinct from none.
  EXPECT_EQ(DataPageSlots(DataPage({}), kSlotsAt, kOwner), 0u) << "a page of no rows";
}

}  // namespace
}  // namespace clientes
