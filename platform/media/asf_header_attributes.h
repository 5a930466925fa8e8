#pragma once
// The attributes of a whole ASF file (stream 0), read from the header's own
// bytes: libavformat renames them to its own keys and turns every value
// into text, so a file's attributes cannot be had from it by their names
// and types.
//
// Layouts read (little-endian), in the header's objects (asf_header_objects.h):
//
//   Content Description           GUID 75B22633-668E-11CF-A6D9-00AA0062CE6C;
//                                 five byte lengths (2 each), then the texts
//                                 (UTF-16LE) "Title", "Author", "Copyright",
//                                 "Description" and "Rating" in that order
//   Extended Content Description  GUID D2D0A440-E307-11D2-97F0-00A0C95EA850;
//                                 count (2), then per attribute: name length
//                                 (2, bytes), name (UTF-16LE, NUL-ended),
//                                 value type (2: 0 text, 1 bytes, 2 BOOL of
//                                 4 bytes, 3 DWORD, 4 QWORD, 5 WORD), value
//                                 length (2), value

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ReadStream;

// Value types, with the numbers of the original platform's attribute types.
enum class WmAttrDataType : uint16_t { Dword = 0, String = 1, Binary = 2, Bool = 3, Qword = 4, Word = 5, Guid = 6 };

// One attribute: its name (UTF-8) and its value's bytes as the file holds
// them (texts UTF-16LE with their NUL when the file gives it; numbers
// little-endian).
struct WmAttribute {
    std::string name;
    WmAttrDataType type = WmAttrDataType::Binary;
    std::vector<uint8_t> value;
    bool operator==(const WmAttribute&) const = default;
};

// The description objects' bodies read, at most, together: a header's
// attributes take a few kilobytes; a larger object is passed over.
inline constexpr uint64_t kMaxAsfAttributeBytes = 4 * 1024 * 1024;

// The file's attributes in header order: the Content Description's
// non-empty texts, then every Extended Content Description attribute of a
// known type that lies whole inside its object. Empty when the stream holds
// no ASF header. The stream's position is left where the reading ended.
std::vector<WmAttribute> ReadAsfHeaderAttributes(ReadStream& stream);

}  // namespace platform
