/*
 * Builds BSTRs with malloc as one block: a 4-byte byte-length prefix, the units, and a zero
 * terminator, with the BSTR pointing just past the prefix. PrefixOf steps back from the text to
 * read that prefix, so the length calls and SysFreeString are only sound on pointers from
 * SysAllocStringLen. Bstr owns one such pointer. Copying it allocates a new block, while moves,
 * Attach and Detach hand the same pointer over. Assignment copies or moves into its parameter and
 * then swaps.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/base/text.h"

namespace platform::com {
namespace {

// The prefix sits just before the text; keeping it 4 bytes (not the 8 of a
// pointer) is what callers that read the length themselves rely on.
constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t& PrefixOf(const char16_t* text) {
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(const_cast<char16_t*>(text)) - kPrefix);
}

}  // namespace

BSTR SysAllocString(const char16_t* text) {
    if (!text) return nullptr;
    // The length is found by the terminator, so this call keeps only the units before the first
    // embedded zero.
    return SysAllocStringLen(text, static_cast<uint32_t>(std::char_traits<char16_t>::length(text)));
}

BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
    const uint64_t bytes = uint64_t{length} * sizeof(char16_t);
    // This rejects lengths whose byte count would not fit the 32-bit prefix. For example, a length
    // of 2^31 units needs 2^32 bytes, so the call returns null.
    if (bytes > UINT32_MAX - kPrefix - sizeof(char16_t)) return nullptr;
    auto* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
    if (!block) return nullptr;
    auto* result = reinterpret_cast<char16_t*>(block + kPrefix);
    PrefixOf(result) = static_cast<uint32_t>(bytes);
    if (text) {
        std::memcpy(result, text, bytes);
    } else {
        std::memset(result, 0, bytes);
    }
    // The terminator goes after the `length` units and is not counted in the prefix.
    result[length] = u'\0';
    return result;
}

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<char*>(text) - kPrefix);
}

uint32_t SysStringByteLen(const char16_t* text) { return text ? PrefixOf(text) : 0; }

uint32_t SysStringLen(const char16_t* text) { return SysStringByteLen(text) / sizeof(char16_t); }

// A null BSTR gives a view of an empty literal, because SysStringLen returns 0 for null.
std::u16string_view BstrView(const char16_t* text) { return {text ? text : u"", SysStringLen(text)}; }

Bstr::Bstr(std::u16string_view text) : text_(SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()))) {}

Bstr Bstr::FromUtf8(std::string_view utf8) { return Bstr(Utf8ToUtf16(utf8)); }

Bstr Bstr::Attach(BSTR text) {
    Bstr result;
    result.text_ = text;
    return result;
}

// The copy uses Length() rather than the terminator, so embedded zeros are kept.
Bstr::Bstr(const Bstr& other) : text_(other.text_ ? SysAllocStringLen(other.text_, other.Length()) : nullptr) {}

Bstr::Bstr(Bstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}

// The old text moves into `other` and is freed when `other` goes out of scope.
Bstr& Bstr::operator=(Bstr other) noexcept {
    std::swap(text_, other.text_);
    return *this;
}

Bstr::~Bstr() { SysFreeString(text_); }

BSTR Bstr::Detach() { return std::exchange(text_, nullptr); }

BSTR* Bstr::Put() {
    // The held text is freed first, so a call that fills the slot does not leak it.
    SysFreeString(std::exchange(text_, nullptr));
    return &text_;
}

std::string Bstr::ToUtf8() const { return Utf16ToUtf8(View()); }

}  // namespace platform::com
