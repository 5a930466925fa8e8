#pragma once
// The type library file: a TypeLibrary (type_library.h) as bytes, so that a
// component library can carry its type library as a resource and a client
// can read it without the library's code (LoadTypeLib, load_type_lib.h). A
// component library keeps the file in its ELF section
// KVD_TYPELIB_RESOURCE_SECTION, its type-library resource 1, written by the
// compiler (MakeTypeLibraryFile) from the same tables that serve its
// objects' IDispatch and type information, so that the two cannot differ.
//
// Bytes, little-endian:
//
//   offset  size  field
//        0     4  magic "KVDT"
//        4     2  format version, 1
//        6    16  LIBID (data1: 4, data2: 2, data3: 2, data4: 8 bytes)
//       22     2  major version
//       24     2  minor version
//       26     4  locale (LCID)
//       30        name (text), help string (text)
//              2  interface count
//   then per interface:
//             16  IID
//                 name (text), help string (text)
//              1  kind: 3 dual interface (TKIND_INTERFACE), 4 dispatch
//                 interface (TKIND_DISPATCH)
//              2  type flags (TYPEFLAG_*)
//              2  member count
//     then per member:
//              4  dispid (signed)
//                 name (text)
//              1  invoke kind: 1 method, 2 property get, 4 property put,
//                 8 property put by reference
//              2  function flags
//                 help string (text)
//              1  parameter count
//       then per parameter:
//                 name (text; empty: unnamed)
//              2  type: a value type (VT_I2, VT_I4, VT_UI4, VT_R8, VT_BOOL,
//                 VT_BSTR, VT_DISPATCH, VT_UNKNOWN), or VT_BYREF with one
//                 of those or VT_VARIANT
//              2  flags (PARAMFLAG_*)
//              2  class count
//   then per class:
//             16  CLSID
//                 name (text), help string (text)
//              2  type flags (TYPEFLAG_*)
//              1  implemented-interface count
//     then per implemented interface:
//              2  index of the interface in the list above
//              4  flags (IMPLTYPEFLAG_*)
//
// A text is a 2-byte length n, then n bytes of UTF-8 without a zero byte.
// The bytes end with the last class. A file is at most kMaxFileSize bytes
// and every count and length is bounded below, so that reading one takes
// memory and time in proportion to its size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/com/type_library.h"
#include "platform/com/variant.h"

// The section that holds a component library's type library (its
// type-library resource 1), for __attribute__((section(...))).
#define KVD_TYPELIB_RESOURCE_SECTION ".kvd_typelib.1"

namespace platform::com {

namespace type_library_file {

inline constexpr char kResourceSection[] = KVD_TYPELIB_RESOURCE_SECTION;
inline constexpr uint16_t kFormatVersion = 1;
inline constexpr size_t kMaxFileSize = 256 * 1024;
inline constexpr size_t kMaxInterfaces = 256;
inline constexpr size_t kMaxClasses = 256;
inline constexpr size_t kMaxMembers = 1024;  // of one interface
inline constexpr size_t kMaxParams = 32;     // of one member
inline constexpr size_t kMaxImplemented = 16;  // of one class
inline constexpr size_t kMaxText = 1024;       // bytes

// A parameter's type: one a VARIANT holds, not VT_EMPTY.
constexpr bool IsParamType(VARTYPE type) { return type != VT_EMPTY && IsSupportedVarType(type); }

constexpr bool IsInvokeKind(int32_t kind) {
    return kind == INVOKE_FUNC || kind == INVOKE_PROPERTYGET || kind == INVOKE_PROPERTYPUT ||
           kind == INVOKE_PROPERTYPUTREF;
}

constexpr bool IsInterfaceKind(int32_t kind) { return kind == TKIND_INTERFACE || kind == TKIND_DISPATCH; }

// Writes `library` as a file through out.Put(uint8_t). False, the bytes put
// so far being no file, when it breaks a bound or a rule of the layout
// (whether texts are UTF-8 is the reader's to check).
template <typename Out>
constexpr bool Write(const TypeLibrary& library, Out& out) {
    auto u8 = [&](uint32_t value) { out.Put(static_cast<uint8_t>(value & 0xFF)); };
    auto le16 = [&](uint32_t value) {
        u8(value);
        u8(value >> 8);
    };
    auto le32 = [&](uint32_t value) {
        le16(value & 0xFFFF);
        le16(value >> 16);
    };
    auto guid = [&](const GUID& id) {
        le32(id.data1);
        le16(id.data2);
        le16(id.data3);
        for (uint8_t byte : id.data4) u8(byte);
    };
    auto text = [&](const char* value) {
        size_t length = 0;
        while (value != nullptr && value[length] != '\0') ++length;
        if (length > kMaxText) return false;
        le16(static_cast<uint32_t>(length));
        for (size_t i = 0; i < length; ++i) u8(static_cast<uint8_t>(value[i]));
        return true;
    };

    for (char c : {'K', 'V', 'D', 'T'}) u8(static_cast<uint8_t>(c));
    le16(kFormatVersion);
    guid(library.libid);
    le16(library.majorVersion);
    le16(library.minorVersion);
    le32(library.lcid);
    if (!text(library.name) || !text(library.help)) return false;
    if (library.interfaces.size() > kMaxInterfaces || library.classes.size() > kMaxClasses) return false;
    le16(static_cast<uint32_t>(library.interfaces.size()));
    for (const DispatchInterface* table : library.interfaces) {
        if (table == nullptr || !IsInterfaceKind(table->kind) || table->members.size() > kMaxMembers) return false;
        guid(table->iid);
        if (!text(table->name) || !text(table->help)) return false;
        u8(static_cast<uint32_t>(table->kind));
        le16(table->typeFlags);
        le16(static_cast<uint32_t>(table->members.size()));
        for (const DispatchMember& member : table->members) {
            if (!IsInvokeKind(member.kind) || member.params.size() > kMaxParams) return false;
            le32(static_cast<uint32_t>(member.id));
            if (!text(member.name)) return false;
            u8(static_cast<uint32_t>(member.kind));
            le16(member.funcFlags);
            if (!text(member.help)) return false;
            u8(static_cast<uint32_t>(member.params.size()));
            for (const DispatchParam& param : member.params) {
                if (!IsParamType(param.type) || !text(param.name)) return false;
                le16(param.type);
                le16(param.flags);
            }
        }
    }
    le16(static_cast<uint32_t>(library.classes.size()));
    for (const CoClassEntry& coClass : library.classes) {
        if (coClass.interfaces.size() > kMaxImplemented) return false;
        guid(coClass.clsid);
        if (!text(coClass.name) || !text(coClass.help)) return false;
        le16(coClass.typeFlags);
        u8(static_cast<uint32_t>(coClass.interfaces.size()));
        for (const ImplementedInterface& implemented : coClass.interfaces) {
            size_t index = 0;
            while (index < library.interfaces.size() && library.interfaces[index] != implemented.table) ++index;
            if (index == library.interfaces.size()) return false;
            le16(static_cast<uint32_t>(index));
            le32(static_cast<uint32_t>(implemented.flags));
        }
    }
    return true;
}

struct SizeCounter {
    size_t size = 0;
    constexpr void Put(uint8_t) { ++size; }
};

}  // namespace type_library_file

// The size of `library`'s file; 0 when it cannot be written as one.
constexpr size_t TypeLibraryFileSize(const TypeLibrary& library) {
    type_library_file::SizeCounter counter;
    if (!type_library_file::Write(library, counter) || counter.size > type_library_file::kMaxFileSize) return 0;
    return counter.size;
}

// The file of `library`, built by the compiler:
//
//   __attribute__((used, section(KVD_TYPELIB_RESOURCE_SECTION))) constexpr auto kTypeLibraryResource =
//       MakeTypeLibraryFile<TypeLibraryFileSize(kLibrary)>(kLibrary);
//
// A library that cannot be written as a file fails the build.
template <size_t Size>
constexpr std::array<uint8_t, Size> MakeTypeLibraryFile(const TypeLibrary& library) {
    struct ArrayOut {
        std::array<uint8_t, Size> bytes{};
        size_t at = 0;
        constexpr void Put(uint8_t byte) {
            if (at < Size) bytes[at] = byte;
            ++at;
        }
    };
    ArrayOut out;
    if (Size == 0 || !type_library_file::Write(library, out) || out.at != Size) {
        throw "the type library cannot be written as a type library file";
    }
    return out.bytes;
}

// The file of `library`; empty when it cannot be written as one.
std::vector<uint8_t> EncodeTypeLibraryFile(const TypeLibrary& library);

// A type library read from a file: it owns every text and table its
// TypeLibrary points to. Its members have no handlers (there is no code
// behind them). Neither copied nor moved: the tables point into it.
class TypeLibraryImage {
public:
    // The library in `bytes`, or null when they are not one well-formed
    // file within the bounds. Whatever parses is written back byte for
    // byte by EncodeTypeLibraryFile.
    static std::unique_ptr<TypeLibraryImage> Parse(std::span<const uint8_t> bytes);

    TypeLibraryImage(const TypeLibraryImage&) = delete;
    TypeLibraryImage& operator=(const TypeLibraryImage&) = delete;

    const TypeLibrary& Library() const { return library_; }

private:
    class Reader;

    TypeLibraryImage() = default;
    bool Read(Reader& reader);
    bool ReadInterface(Reader& reader, DispatchInterface& table);
    bool ReadClass(Reader& reader, CoClassEntry& coClass);
    // A text read and kept; its characters stay where they are.
    bool ReadText(Reader& reader, const char*& text);

    // Deques: what they hold stays in place as they grow.
    std::deque<std::string> texts_;
    std::deque<std::vector<DispatchParam>> params_;
    std::deque<std::vector<DispatchMember>> members_;
    std::deque<std::vector<ImplementedInterface>> implemented_;
    // Sized once, before they are filled.
    std::vector<DispatchInterface> interfaces_;
    std::vector<const DispatchInterface*> interfacePointers_;
    std::vector<CoClassEntry> classes_;
    TypeLibrary library_;
};

}  // namespace platform::com
