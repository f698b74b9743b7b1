/*
 * Checks the string layout from outside: byte prefix, terminator, embedded NULs, zero filling and
 * the null string. Each test frees what it allocates.
 */
#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace clientes::com {
namespace {

TEST(Bstr, CopiesTextAndRecordsByteLength) {
  BSTR text = SysAllocString(u"Clientes");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 8u);
  EXPECT_EQ(SysStringByteLen(text), 16u);
  uint32_t prefix;
  // Reads the four bytes before the characters directly, so the layout itself is tested and not
  // just SysStringByteLen: 8 characters of 2 bytes give 16.
  std::memcpy(&prefix, reinterpret_cast<char*>(text) - 4, 4);
  EXPECT_EQ(prefix, 16u);
  EXPECT_EQ(text[8], u'\0');
  EXPECT_EQ(BstrView(text), u"Clientes");
  SysFreeString(text);
}

TEST(Bstr, KeepsEmbeddedNul) {
  const char16_t source[] = {u'a', u'\0', u'b'};
  BSTR text = SysAllocStringLen(source, 3);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(BstrView(text), std::u16string_view(source, 3));
  EXPECT_EQ(text[3], u'\0');
  SysFreeString(text);
}

TEST(Bstr, LengthOnlyAllocationIsZeroed) {
  BSTR text = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 4u);
  // The explicit 4 is needed: built from the literal alone, the view would stop at the first NUL
  // and be empty.
  EXPECT_EQ(BstrView(text), std::u16string_view(u"\0\0\0\0", 4));
  SysFreeString(text);
}

TEST(Bstr, NullBstrIsEmptyAndFreeable) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_TRUE(BstrView(nullptr).empty());
  SysFreeString(nullptr);
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);  // an empty string is not the null BSTR, yet has length 0
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

}  // namespace
}  // namespace clientes::com
