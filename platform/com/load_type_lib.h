#pragma once
// Loading a type library from the file of a component library, as a client
// that has no code of that library does (a host reading a control's
// members, a tool listing them). The library carries the type library as its
// type-library resource 1: the ELF section KVD_TYPELIB_RESOURCE_SECTION,
// holding a type library file (type_library_file.h). The registration names
// that file under
//
//   TypeLib\{LIBID}\<major>.<minor>\<locale>\win32   default value: its path
//
// (versions and locale in hexadecimal without leading zeros, "1.0" and
// "409").
//
// Built as the static library platform_com_typelib: the section is read
// through the version stand-in (libelf), which the shared platform library
// does without. Threads: any.

#include <cstdint>
#include <filesystem>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/type_info.h"

namespace platform::com {

// The type library of the component library at `path`, with one reference
// for the caller; references to its type information keep it too. S_OK;
// E_POINTER for a null `library`; TYPE_E_CANTLOADLIBRARY when the file
// cannot be read, is no ELF file or carries no type library (or one larger
// than a type library file may be); TYPE_E_INVDATAREAD when what it carries
// is not a well-formed type library file. *library is null on failure.
HRESULT LoadTypeLib(const std::filesystem::path& path, ITypeLib** library);

// The type library registered for `libid` at that version: the file the
// registration names for `locale`, else for the neutral locale 0 (the
// user's registration, else the machine's), loaded with LoadTypeLib.
// TYPE_E_LIBNOTREGISTERED when no entry names an absolute path or the file
// holds another library or version; LoadTypeLib's failures otherwise.
HRESULT LoadRegTypeLib(const GUID& libid, uint16_t major, uint16_t minor, LCID locale, ITypeLib** library);

}  // namespace platform::com
