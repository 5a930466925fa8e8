#pragma once
// BSTR: the length-prefixed UTF-16 text that crosses component boundaries.
//
//   [uint32 byte length][char16_t units ...][char16_t 0]
//                        ^ the BSTR points here
//
// The byte length counts the units (not the terminator); a BSTR may hold
// embedded zeros. A null BSTR is the empty text everywhere. Whoever receives
// a BSTR as an out-value owns it and frees it with SysFreeString (or hands
// it to a Bstr).

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::com {

using BSTR = char16_t*;

// A copy of the zero-terminated `text`; null for a null `text` or when
// memory runs out.
BSTR SysAllocString(const char16_t* text);
// `length` units from `text` (zeros included), or `length` zero units when
// `text` is null. Null when memory runs out or the byte length would not fit
// 32 bits.
BSTR SysAllocStringLen(const char16_t* text, uint32_t length);
// Frees a BSTR from the calls above; null is fine.
void SysFreeString(BSTR text);
// Units, and bytes, of the text; 0 for null.
uint32_t SysStringLen(const char16_t* text);
uint32_t SysStringByteLen(const char16_t* text);

// The text of a BSTR as a view (empty for null).
std::u16string_view BstrView(const char16_t* text);

// Owns one BSTR and frees it when it goes out of scope.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text);
    // From UTF-8 (converted as platform/base/text.h does).
    static Bstr FromUtf8(std::string_view utf8);
    // Takes over a BSTR the caller owns.
    static Bstr Attach(BSTR text);
    Bstr(const Bstr& other);
    Bstr(Bstr&& other) noexcept;
    Bstr& operator=(Bstr other) noexcept;
    ~Bstr();

    BSTR Get() const { return text_; }
    // Gives up ownership.
    BSTR Detach();
    // Frees what is held and gives the slot for a call that fills it.
    BSTR* Put();
    std::u16string_view View() const { return BstrView(text_); }
    std::string ToUtf8() const;
    uint32_t Length() const { return SysStringLen(text_); }

private:
    BSTR text_ = nullptr;
};

}  // namespace platform::com
