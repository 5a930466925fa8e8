/*
 * Turns a TypeLibrary into file bytes and back. EncodeTypeLibraryFile runs the header's Write
 * template into a growing vector. TypeLibraryImage::Parse walks the bytes in file order with a
 * Reader whose every read is checked, through Read, ReadInterface and ReadClass, and fills
 * containers the image owns. Texts, parameter lists, member lists and implemented-interface lists
 * live in deques, so the char pointers and spans stored in the TypeLibrary keep pointing at them.
 * A class's interfaces are looked up by index among interfaces that have already been read.
 */
#include "platform/com/type_library_file.h"

#include <string_view>

#include "platform/base/byte_order.h"
#include "platform/base/text.h"

namespace platform::com {

using namespace type_library_file;

std::vector<uint8_t> EncodeTypeLibraryFile(const TypeLibrary& library) {
    struct VectorOut {
        std::vector<uint8_t> bytes;
        void Put(uint8_t byte) { bytes.push_back(byte); }
    };
    VectorOut out;
    // An empty vector is the only failure signal. Write may have put part of a file before
    // failing, and a file over kMaxFileSize is dropped as well, which matches what Parse accepts.
    if (!Write(library, out) || out.bytes.size() > kMaxFileSize) return {};
    return std::move(out.bytes);
}

// Reads fields in order; every read checks that the bytes hold it.
class TypeLibraryImage::Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // Each read checks the bytes remaining before touching them and advances the position only on
    // success, so a failed read leaves the position unchanged.
    bool U8(uint8_t& value) {
        if (left() < 1) return false;
        value = bytes_[at_++];
        return true;
    }
    bool Le16(uint16_t& value) {
        if (left() < 2) return false;
        value = ReadLe16(&bytes_[at_]);
        at_ += 2;
        return true;
    }
    bool Le32(uint32_t& value) {
        if (left() < 4) return false;
        value = ReadLe32(&bytes_[at_]);
        at_ += 4;
        return true;
    }
    bool Guid(GUID& id) {
        if (!Le32(id.data1) || !Le16(id.data2) || !Le16(id.data3)) return false;
        for (uint8_t& byte : id.data4) {
            if (!U8(byte)) return false;
        }
        return true;
    }
    // UTF-8 of at most kMaxText bytes, without a zero byte.
    bool Text(std::string& text) {
        uint16_t length = 0;
        // The length is checked against kMaxText and then against the bytes remaining. For
        // example, a length of 5 with only 3 bytes left fails without reading any text.
        if (!Le16(length) || length > kMaxText || left() < length) return false;
        const std::string_view view(reinterpret_cast<const char*>(&bytes_[at_]), length);
        // A zero byte is refused so that the c_str() pointer kept by ReadText covers the whole
        // text.
        if (view.find('\0') != std::string_view::npos || !IsValidUtf8(view)) return false;
        text.assign(view);
        at_ += length;
        return true;
    }
    // Parse uses this to refuse any bytes after the last class.
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    size_t left() const { return bytes_.size() - at_; }

    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

std::unique_ptr<TypeLibraryImage> TypeLibraryImage::Parse(std::span<const uint8_t> bytes) {
    // The size bound is checked first, so an oversized input is refused before anything is
    // allocated.
    if (bytes.size() > kMaxFileSize) return nullptr;
    std::unique_ptr<TypeLibraryImage> image(new TypeLibraryImage());
    Reader reader(bytes);
    // Any failed read discards the partly built image.
    if (!image->Read(reader) || !reader.AtEnd()) return nullptr;
    return image;
}

bool TypeLibraryImage::Read(Reader& reader) {
    uint8_t magic[4] = {};
    for (uint8_t& byte : magic) {
        if (!reader.U8(byte)) return false;
    }
    if (std::string_view(reinterpret_cast<const char*>(magic), 4) != "KVDT") return false;
    uint16_t version = 0;
    if (!reader.Le16(version) || version != kFormatVersion) return false;
    // With an empty name and help string and no interfaces or classes, the smallest file is 38
    // bytes: 30 of fixed header, two 2-byte text lengths and two 2-byte counts.
    if (!reader.Guid(library_.libid) || !reader.Le16(library_.majorVersion) || !reader.Le16(library_.minorVersion) ||
        !reader.Le32(library_.lcid) || !ReadText(reader, library_.name) || !ReadText(reader, library_.help)) {
        return false;
    }

    uint16_t interfaceCount = 0;
    if (!reader.Le16(interfaceCount) || interfaceCount > kMaxInterfaces) return false;
    // Sized once here, so &table and the later &interfaces_[index] stay valid. interfacePointers_
    // may reallocate while it grows, which is why its span is taken only after the loop.
    interfaces_.resize(interfaceCount);
    for (DispatchInterface& table : interfaces_) {
        if (!ReadInterface(reader, table)) return false;
        interfacePointers_.push_back(&table);
    }
    library_.interfaces = interfacePointers_;

    uint16_t classCount = 0;
    if (!reader.Le16(classCount) || classCount > kMaxClasses) return false;
    classes_.resize(classCount);
    for (CoClassEntry& coClass : classes_) {
        if (!ReadClass(reader, coClass)) return false;
    }
    library_.classes = classes_;
    return true;
}

bool TypeLibraryImage::ReadInterface(Reader& reader, DispatchInterface& table) {
    uint8_t kind = 0;
    uint16_t memberCount = 0;
    if (!reader.Guid(table.iid) || !ReadText(reader, table.name) || !ReadText(reader, table.help) ||
        !reader.U8(kind) || !IsInterfaceKind(kind) || !reader.Le16(table.typeFlags) || !reader.Le16(memberCount) ||
        memberCount > kMaxMembers) {
        return false;
    }
    // IsInterfaceKind has already admitted only 3 or 4, so the cast yields a named TYPEKIND.
    table.kind = static_cast<TYPEKIND>(kind);
    // Each interface's members get their own vector, created at its final size in a deque slot
    // that does not move, so the span in table.members stays valid while more interfaces are read.
    std::vector<DispatchMember>& members = members_.emplace_back(memberCount);
    for (DispatchMember& member : members) {
        uint32_t id = 0;
        uint8_t invokeKind = 0;
        uint8_t paramCount = 0;
        if (!reader.Le32(id) || !ReadText(reader, member.name) || !reader.U8(invokeKind) ||
            !IsInvokeKind(invokeKind) || !reader.Le16(member.funcFlags) || !ReadText(reader, member.help) ||
            !reader.U8(paramCount) || paramCount > kMaxParams) {
            return false;
        }
        // The dispid is read unsigned and converted, so 0xFFFFFFFF becomes -1.
        member.id = static_cast<DISPID>(id);
        member.kind = static_cast<INVOKEKIND>(invokeKind);
        std::vector<DispatchParam>& params = params_.emplace_back(paramCount);
        for (DispatchParam& param : params) {
            // IsParamType refuses VT_EMPTY and any type a VARIANT cannot hold.
            if (!ReadText(reader, param.name) || !reader.Le16(param.type) || !IsParamType(param.type) ||
                !reader.Le16(param.flags)) {
                return false;
            }
        }
        member.params = params;
    }
    table.members = members;
    return true;
}

bool TypeLibraryImage::ReadClass(Reader& reader, CoClassEntry& coClass) {
    uint8_t count = 0;
    if (!reader.Guid(coClass.clsid) || !ReadText(reader, coClass.name) || !ReadText(reader, coClass.help) ||
        !reader.Le16(coClass.typeFlags) || !reader.U8(count) || count > kMaxImplemented) {
        return false;
    }
    std::vector<ImplementedInterface>& implemented = implemented_.emplace_back(count);
    for (ImplementedInterface& entry : implemented) {
        uint16_t index = 0;
        uint32_t flags = 0;
        // All interfaces come before the classes in the file, so every accepted index refers to an
        // interface already read. An index equal to or beyond the count fails.
        if (!reader.Le16(index) || index >= interfaces_.size() || !reader.Le32(flags)) return false;
        entry.table = &interfaces_[index];
        entry.flags = static_cast<int32_t>(flags);
    }
    coClass.interfaces = implemented;
    return true;
}

bool TypeLibraryImage::ReadText(Reader& reader, const char*& text) {
    std::string value;
    if (!reader.Text(value)) return false;
    // The string lives in texts_, a deque whose elements never move, so the pointer stays valid
    // for as long as the image lives.
    text = texts_.emplace_back(std::move(value)).c_str();
    return true;
}

}  // namespace platform::com
