/*
 * Checks the conversion between a GUID and its braced text in both directions, in upper and lower
 * case, and that malformed texts give no GUID. The fixed interface identifiers take part in the
 * round trip.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace clientes::com {
namespace {

// All sixteen bytes differ, so a swapped or misplaced byte changes the text. The last dash falls
// inside Data4, after 0x23.
constexpr GUID kSample = {
    0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

TEST(Guid, TextRoundTrip) {
  EXPECT_EQ(GuidToString(kSample), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  EXPECT_EQ(GuidFromString(u"{12345678-9ABC-DEF0-0123-456789ABCDEF}"), kSample);
  EXPECT_EQ(GuidFromString(u"{12345678-9abc-def0-0123-456789abcdef}"), kSample);
  for (const GUID& guid : {IID_NULL, IID_IUnknown, IID_IDispatch, IID_IEnumVARIANT}) {
    std::string text = GuidToString(guid);
    EXPECT_EQ(GuidFromString(std::u16string(text.begin(), text.end())), guid) << text;
  }
}

TEST(Guid, WellKnownIdentifiersDiffer) {
  EXPECT_NE(IID_IUnknown, IID_IDispatch);
  EXPECT_NE(IID_IDispatch, IID_IEnumVARIANT);
  EXPECT_NE(IID_IUnknown, IID_NULL);
}

TEST(Guid, RejectsBadTexts) {
  // Five entries have the full 38 characters, so a length check alone can't refuse them: the G,
  // the plus sign, the misplaced dash and the two blanks.
  const char16_t* bad[] = {
      u"",
      u"12345678-9ABC-DEF0-0123-456789ABCDEF",     // no braces
      u"{12345678-9ABC-DEF0-0123-456789ABCDEF",    // no closing brace
      u"{12345678-9ABC-DEF0-0123-456789ABCDEF}x",  // trailing text
      u"{12345678-9ABC-DEF0-0123-456789ABCDE}",    // one digit short
      u"{12345678-9ABC-DEF0-0123-456789ABCDEG}",   // not a hex digit
      u"{12345678+9ABC-DEF0-0123-456789ABCDEF}",   // wrong separator
      u"{1234567-89ABC-DEF0-0123-456789ABCDEF}",   // dash misplaced
      u"{12345678-9ABC-DEF0-0123-456789AB CDE}",   // blank inside
      u"{ 2345678-9ABC-DEF0-0123-456789ABCDEF}",   // blank for a digit
      u"adodb.connection",
  };
  for (const char16_t* text : bad) {
    std::u16string_view view(text);
    EXPECT_FALSE(GuidFromString(view)) << std::string(view.begin(), view.end());
  }
}

}  // namespace
}  // namespace clientes::com
