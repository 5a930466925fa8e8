/*
 * Checks the BSTR helpers: a text is a 4-byte byte-count prefix, the UTF-16 units and a
 * terminator, and the pointer handed out addresses the first unit. Null stands for the empty text
 * throughout, and the Bstr holder copies into a fresh allocation, moves, detaches and re-attaches
 * ownership, and frees its old text on Put.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/bstr.h"

namespace {

using namespace platform::com;

// Reads the 32-bit prefix stored just before the text pointer; memcpy avoids a typed read at a
// possibly unaligned address.
uint32_t PrefixOf(const char16_t* text) {
    uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const char*>(text) - sizeof prefix, sizeof prefix);
    return prefix;
}

TEST(BstrTest, LayoutIsByteLengthPrefixTextAndTerminator) {
    BSTR text = SysAllocString(u"Kvd");
    ASSERT_NE(text, nullptr);
    // Three UTF-16 units are 6 bytes, so the prefix counts bytes, not characters.
    EXPECT_EQ(PrefixOf(text), 6u);
    EXPECT_EQ(text[0], u'K');
    EXPECT_EQ(text[3], u'\0');
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 6u);
    SysFreeString(text);

    // Embedded zeros count; a null source gives zeros of that length.
    BSTR zeros = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(zeros), 3u);
    EXPECT_EQ(BstrView(zeros), std::u16string_view(u"a\0b", 3));
    SysFreeString(zeros);
    BSTR blank = SysAllocStringLen(nullptr, 2);
    // Two units make a prefix of 4 bytes.
    EXPECT_EQ(PrefixOf(blank), 4u);
    EXPECT_EQ(BstrView(blank), std::u16string_view(u"\0\0", 2));
    EXPECT_EQ(blank[2], u'\0');
    SysFreeString(blank);
    // Past 32 bits of bytes nothing is allocated.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}

TEST(BstrTest, NullIsTheEmptyText) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_TRUE(BstrView(nullptr).empty());
    SysFreeString(nullptr);
    const Bstr none;
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(none.ToUtf8(), "");
    EXPECT_EQ(Bstr(none).Get(), nullptr);
}

TEST(BstrTest, HolderOwnsCopiesAndHandsOver) {
    Bstr title = Bstr::FromUtf8("播放器 1.0");
    EXPECT_EQ(title.ToUtf8(), "播放器 1.0");
    // Length counts UTF-16 units: three CJK characters, a space and the three characters of 1.0
    // make 7.
    EXPECT_EQ(title.Length(), 7u);
    Bstr copy = title;
    // The copy owns its own allocation holding equal text.
    EXPECT_NE(copy.Get(), title.Get());
    EXPECT_EQ(copy.View(), title.View());
    Bstr moved = std::move(copy);
    EXPECT_EQ(copy.Get(), nullptr);
    BSTR raw = moved.Detach();
    EXPECT_EQ(moved.Get(), nullptr);
    // Attach takes back the pointer Detach released, so again owns it from here on.
    Bstr again = Bstr::Attach(raw);
    EXPECT_EQ(again.View(), title.View());
    *again.Put() = SysAllocString(u"new");  // Put freed the old text (ASan would see a leak)
    EXPECT_EQ(again.View(), u"new");
}

}  // namespace
