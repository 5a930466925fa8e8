/*
 * Collects an ASF file's attributes by walking its header objects and picking out the Content
 * Description and Extended Content Description bodies by GUID. Each chosen body is charged against
 * one shared byte budget, read whole into memory, and parsed with BodyReader, which checks every
 * field against the body's end. A length that runs past the body therefore stops parsing of that
 * object instead of reading beyond it. Attributes are appended as they are found, so the result
 * keeps header order, and those of earlier objects survive damage in a later one.
 */
#include "platform/media/asf_header_attributes.h"

#include <cstddef>
#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/base/text.h"
#include "platform/media/asf_header_objects.h"

namespace platform {
namespace {

constexpr uint8_t kContentDescription[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kExtendedContentDescription[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                                     0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr const char* kContentNames[] = {"Title", "Author", "Copyright", "Description", "Rating"};

// A body being taken apart; every read is checked against its end.
class BodyReader {
public:
    explicit BodyReader(const std::vector<uint8_t>& body) : body_(body) {}
    // Comparing against the bytes left avoids overflowing at_ + bytes. Le16 and Bytes check
    // nothing themselves, so each call here comes after a Has that covers it.
    bool Has(size_t bytes) const { return bytes <= body_.size() - at_; }
    uint16_t Le16() {
        const uint16_t value = ReadLe16(body_.data() + at_);
        at_ += 2;
        return value;
    }
    std::vector<uint8_t> Bytes(size_t bytes) {
        std::vector<uint8_t> taken(body_.begin() + static_cast<std::ptrdiff_t>(at_),
                                   body_.begin() + static_cast<std::ptrdiff_t>(at_ + bytes));
        at_ += bytes;
        return taken;
    }

private:
    const std::vector<uint8_t>& body_;
    size_t at_ = 0;
};

// UTF-16LE bytes as text, up to their first NUL.
std::string NameOf(const std::vector<uint8_t>& bytes) {
    std::u16string text;
    // An odd final byte is ignored: 5 bytes give two units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(ReadLe16(bytes.data() + i));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return Utf16ToUtf8(text);
}

void ReadContentDescription(const std::vector<uint8_t>& body, std::vector<WmAttribute>& attributes) {
    BodyReader reader(body);
    // Ten bytes hold the five lengths; a shorter body adds nothing.
    if (!reader.Has(10)) return;
    uint16_t lengths[5];
    for (uint16_t& length : lengths) length = reader.Le16();
    for (size_t i = 0; i < 5; ++i) {
        // A text that runs past the body ends this object, keeping the texts already taken. Empty
        // texts are skipped, so a file with only a title gives one attribute.
        if (!reader.Has(lengths[i])) return;
        std::vector<uint8_t> value = reader.Bytes(lengths[i]);
        if (!value.empty()) attributes.push_back({kContentNames[i], WmAttrDataType::String, std::move(value)});
    }
}

// The attribute type of an extended value type and the value's required
// length (0: any); false for an unknown type.
bool TypeOf(uint16_t valueType, WmAttrDataType& type, size_t& length) {
    switch (valueType) {
        // The file's type numbers differ from WmAttrDataType's own: file type 0 becomes String
        // (1), and type 3 becomes Dword (0).
        case 0: type = WmAttrDataType::String; length = 0; return true;
        case 1: type = WmAttrDataType::Binary; length = 0; return true;
        case 2: type = WmAttrDataType::Bool; length = 4; return true;
        case 3: type = WmAttrDataType::Dword; length = 4; return true;
        case 4: type = WmAttrDataType::Qword; length = 8; return true;
        case 5: type = WmAttrDataType::Word; length = 2; return true;
        default: return false;
    }
}

void ReadExtendedContentDescription(const std::vector<uint8_t>& body, std::vector<WmAttribute>& attributes) {
    BodyReader reader(body);
    if (!reader.Has(2)) return;
    const uint16_t count = reader.Le16();
    // Each field is checked before it is read, so a count larger than the body holds stops at the
    // first attribute that does not fit.
    for (uint16_t i = 0; i < count; ++i) {
        if (!reader.Has(2)) return;
        const uint16_t nameLength = reader.Le16();
        if (!reader.Has(nameLength)) return;
        const std::string name = NameOf(reader.Bytes(nameLength));
        if (!reader.Has(4)) return;
        const uint16_t valueType = reader.Le16();
        const uint16_t valueLength = reader.Le16();
        if (!reader.Has(valueLength)) return;
        std::vector<uint8_t> value = reader.Bytes(valueLength);
        WmAttrDataType type = WmAttrDataType::Binary;
        size_t length = 0;
        // A skipped value's bytes have already been consumed, so the next attribute is still
        // found. A DWORD given with length 2 is dropped, and the one after it is read.
        if (!TypeOf(valueType, type, length) || (length != 0 && value.size() != length)) continue;
        attributes.push_back({name, type, std::move(value)});
    }
}

}  // namespace

std::vector<WmAttribute> ReadAsfHeaderAttributes(ReadStream& stream) {
    std::vector<WmAttribute> attributes;
    // The budget is shared by every object. After a 3 MiB Content Description, a 2 MiB Extended
    // one exceeds the 1 MiB left and is passed over.
    uint64_t budget = kMaxAsfAttributeBytes;
    WalkAsfHeaderObjects(stream, [&](const AsfHeaderObject& object) {
        const bool content = std::memcmp(object.guid, kContentDescription, 16) == 0;
        const bool extended = std::memcmp(object.guid, kExtendedContentDescription, 16) == 0;
        // An object over the budget is not charged, so later, smaller objects can still be read.
        if ((!content && !extended) || object.bodySize > budget) return true;
        budget -= object.bodySize;
        std::vector<uint8_t> body(static_cast<size_t>(object.bodySize));
        // The size fits in 32 bits because it is at most the budget. A failed read skips only this
        // object.
        if (!ReadAsfBytes(stream, object.bodyOffset, body.data(), static_cast<uint32_t>(body.size()))) return true;
        if (content) {
            ReadContentDescription(body, attributes);
        } else {
            ReadExtendedContentDescription(body, attributes);
        }
        // The walk goes on to the header's end, since both kinds of object may appear and in any
        // order.
        return true;
    });
    return attributes;
}

}  // namespace platform
