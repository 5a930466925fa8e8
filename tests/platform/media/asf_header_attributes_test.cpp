// The attributes of a whole ASF file read from its header's own bytes: the
// Content Description's texts by their names, the Extended Content
// Description's attributes by theirs with their types, and nothing that
// does not lie whole inside its object.
#include "platform/media/asf_header_attributes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/byte_order.h"
#include "platform/media/memory_read_stream.h"
#include "tests/platform/media/asf_header_bytes.h"

namespace platform {

// Lets gtest print a mismatched attribute by name, type and value length instead of raw bytes. It
// sits in namespace platform so argument-dependent lookup finds it.
void PrintTo(const WmAttribute& attribute, std::ostream* out) {
    *out << attribute.name << " (type " << static_cast<int>(attribute.type) << ", " << attribute.value.size()
         << " bytes)";
}

}  // namespace platform

namespace {

using mediatest::AsfHeaderObject;
using mediatest::AsfObject;
using mediatest::PutLe16;
using mediatest::Utf16Le;
using platform::WmAttrDataType;
using platform::WmAttribute;

// Object GUIDs in the byte order they lie in the file.
constexpr mediatest::Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr mediatest::Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                                         0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// All the 16-bit lengths come first, then the texts in the same order. The tests read position 0
// as Title, 1 as Author and 4 as Rating.
std::vector<uint8_t> ContentDescription(const std::vector<std::vector<uint8_t>>& texts) {
    std::vector<uint8_t> body;
    // Lengths are byte counts that include the NUL, so u"G" gives 4.
    for (const std::vector<uint8_t>& text : texts) PutLe16(body, static_cast<uint16_t>(text.size()));
    for (const std::vector<uint8_t>& text : texts) body.insert(body.end(), text.begin(), text.end());
    return AsfObject(kContentDescription, body);
}

// One extended attribute as written: a UTF-16 name, a raw type number and the value's bytes.
struct Extended {
    std::u16string name;
    // Written exactly as given, so a test can use type numbers the reader does not know.
    uint16_t type;
    std::vector<uint8_t> value;
};

// The attributes; `count` replaces their number when given.
std::vector<uint8_t> ExtendedContentDescription(const std::vector<Extended>& attributes, int count = -1) {
    std::vector<uint8_t> body;
    // A count of 40 with only one attribute written checks that the reader stops at the object's
    // end rather than trusting the count.
    PutLe16(body, static_cast<uint16_t>(count < 0 ? attributes.size() : static_cast<size_t>(count)));
    for (const Extended& attribute : attributes) {
        // Each attribute is a name length, the name, the type, a value length and the value, all
        // lengths being 16-bit byte counts. u"WM/Year" with its NUL gives 16.
        const std::vector<uint8_t> name = Utf16Le(attribute.name);
        PutLe16(body, static_cast<uint16_t>(name.size()));
        body.insert(body.end(), name.begin(), name.end());
        PutLe16(body, attribute.type);
        PutLe16(body, static_cast<uint16_t>(attribute.value.size()));
        body.insert(body.end(), attribute.value.begin(), attribute.value.end());
    }
    return AsfObject(kExtendedContentDescription, body);
}

// Runs the reader over the bytes through an in-memory stream.
std::vector<WmAttribute> Read(const std::vector<uint8_t>& bytes) {
    platform::MemoryReadStream stream(bytes);
    return platform::ReadAsfHeaderAttributes(stream);
}

// Type numbers 0 to 5 are expected to map to String, Binary, Bool, Dword, Qword and Word, with the
// content texts coming before the extended attributes.
TEST(AsfHeaderAttributes, ContentTextsThenExtendedAttributesWithTheirTypes) {
    const std::vector<uint8_t> title = Utf16Le(u"Lesson 4");
    const std::vector<uint8_t> author = Utf16Le(u"李明");
    const std::vector<uint8_t> bytes = AsfHeaderObject({
        ContentDescription({title, author, {}, {}, Utf16Le(u"G")}),
        ExtendedContentDescription({
            {u"WM/Year", 0, Utf16Le(u"2011")},
            {u"WM/Picture", 1, {1, 2, 3}},
            {u"IsVBR", 2, {1, 0, 0, 0}},
            {u"WM/TrackNumber", 3, {7, 0, 0, 0}},
            {u"WM/Length", 4, {1, 2, 3, 4, 5, 6, 7, 8}},
            {u"WM/Short", 5, {9, 0}},
        }),
    });
    // The two empty texts give no attribute, and every value keeps its NUL as written.
    const std::vector<WmAttribute> expected = {
        {"Title", WmAttrDataType::String, title},
        {"Author", WmAttrDataType::String, author},
        {"Rating", WmAttrDataType::String, Utf16Le(u"G")},
        {"WM/Year", WmAttrDataType::String, Utf16Le(u"2011")},
        {"WM/Picture", WmAttrDataType::Binary, {1, 2, 3}},
        {"IsVBR", WmAttrDataType::Bool, {1, 0, 0, 0}},
        {"WM/TrackNumber", WmAttrDataType::Dword, {7, 0, 0, 0}},
        {"WM/Length", WmAttrDataType::Qword, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"WM/Short", WmAttrDataType::Word, {9, 0}},
    };
    EXPECT_EQ(Read(bytes), expected);
}

// Each truncation must drop only the piece that overruns its object, keeping whatever came before
// it.
TEST(AsfHeaderAttributes, TakesOnlyWhatLiesWholeInItsObject) {
    const Extended year{u"WM/Year", 0, Utf16Le(u"2011")};
    const WmAttribute yearRead{"WM/Year", WmAttrDataType::String, Utf16Le(u"2011")};
    std::vector<uint8_t> cutShort = ExtendedContentDescription({year, {u"Cut", 0, Utf16Le(u"short")}});
    // Dropping 3 bytes leaves the second value 9 of its 12 bytes. The size at offset 16 is
    // rewritten so the object stays consistent and only the attribute overruns it.
    cutShort.resize(cutShort.size() - 3);
    platform::WriteLe64(cutShort.data() + 16, cutShort.size());
    std::vector<uint8_t> titleCutShort = ContentDescription({Utf16Le(u"Lesson"), {}, {}, {}, {}});
    // The one non-empty text loses a byte and no longer fits its declared length, so this object
    // is expected to give no attribute at all.
    titleCutShort.resize(titleCutShort.size() - 1);
    platform::WriteLe64(titleCutShort.data() + 16, titleCutShort.size());
    // Two objects of 3 MB: the second does not fit beside the first and is
    // passed over; a small one after it is read.
    struct {
        std::vector<uint8_t> bytes;
        std::vector<WmAttribute> attributes;
    } manyPictures;
    {
        // 50 values of 60,000 bytes make each object about 3 MB. Renaming the second object's
        // attributes to Other shows whether any of them got through.
        std::vector<Extended> pictures(50, Extended{u"WM/Picture", 1, std::vector<uint8_t>(60'000, 7)});
        const std::vector<uint8_t> first = ExtendedContentDescription(pictures);
        for (Extended& picture : pictures) picture.name = u"Other";
        manyPictures.bytes = AsfHeaderObject({first, ExtendedContentDescription(pictures),
                                              ExtendedContentDescription({year})});
        // Expects the first object's 50 pictures and no Other, then WM/Year from the small third
        // object.
        manyPictures.attributes.assign(50, {"WM/Picture", WmAttrDataType::Binary, std::vector<uint8_t>(60'000, 7)});
        manyPictures.attributes.push_back(yearRead);
    }
    // In the case with type 6, a 2-byte Dword and a 3-byte Word are expected to be dropped, while
    // the attribute after them is still read.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<WmAttribute> attributes;
    } cases[] = {
        {"no header object", std::vector<uint8_t>(100, 0x30), {}},
        {"no description objects", AsfHeaderObject({}), {}},
        {"a count beyond the attributes", AsfHeaderObject({ExtendedContentDescription({year}, 40)}), {yearRead}},
        {"the last attribute cut short", AsfHeaderObject({cutShort}), {yearRead}},
        {"a text cut short", AsfHeaderObject({titleCutShort}), {}},
        {"an unknown type and numbers of the wrong length",
         AsfHeaderObject({ExtendedContentDescription(
             {{u"GUID", 6, std::vector<uint8_t>(16)}, {u"Odd", 3, {1, 2}}, {u"Long", 5, {1, 2, 3}}, year})}),
         {yearRead}},
        {"objects past what attributes may take together", manyPictures.bytes, manyPictures.attributes},
    };
    for (const auto& c : cases) {
        // Names the case in any failure, since all cases share one EXPECT.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.bytes), c.attributes);
    }
}

}  // namespace
