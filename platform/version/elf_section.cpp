/*
 * Copies the contents of one named ELF section into the caller's buffer, and sorts each failure
 * into no file, not ELF, or no such section. The file is opened read-only and close-on-exec. It is
 * handed to libelf through an ElfHandle, which ends the descriptor on every return path. Section
 * headers are then walked in file order until a name matches.
 */
#include "platform/version/elf_section.h"

#include "platform/base/file_descriptor.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>

namespace platform::version {
namespace {

// Owns the libelf descriptor so that elf_end runs on scope exit; copying is deleted so the
// descriptor is never ended twice.
class ElfHandle {
public:
    explicit ElfHandle(int fd) : elf_(elf_begin(fd, ELF_C_READ, nullptr)) {}
    ~ElfHandle() {
        if (elf_ != nullptr) elf_end(elf_);
    }
    ElfHandle(const ElfHandle&) = delete;
    ElfHandle& operator=(const ElfHandle&) = delete;
    Elf* Get() const { return elf_; }

private:
    Elf* elf_;
};

}  // namespace

ElfSectionResult ReadElfSection(const std::filesystem::path& file, std::string_view name, size_t maxSize,
                                std::vector<uint8_t>& bytes) {
    bytes.clear();
    // A folder opens for reading too, but is no program.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return ElfSectionResult::NoFile;
    const FileDescriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return ElfSectionResult::NoFile;
    // libelf requires elf_version before elf_begin; EV_NONE means the library cannot handle the
    // current version.
    if (elf_version(EV_CURRENT) == EV_NONE) return ElfSectionResult::NotElf;
    ElfHandle elf(fd.Get());
    if (elf.Get() == nullptr || elf_kind(elf.Get()) != ELF_K_ELF) return ElfSectionResult::NotElf;
    size_t namesIndex = 0;
    // Section names live in the section-header string table, whose index this fetches for
    // elf_strptr below.
    if (elf_getshdrstrndx(elf.Get(), &namesIndex) != 0) return ElfSectionResult::NotElf;

    for (Elf_Scn* section = elf_nextscn(elf.Get(), nullptr); section != nullptr;
         section = elf_nextscn(elf.Get(), section)) {
        GElf_Shdr header;
        if (gelf_getshdr(section, &header) == nullptr) return ElfSectionResult::NotElf;
        const char* sectionName = elf_strptr(elf.Get(), namesIndex, header.sh_name);
        if (sectionName == nullptr || name != sectionName) continue;
        // The search ends at the first section of that name: a SHT_NOBITS section has no bytes in
        // the file, and an oversized one is refused before anything is read.
        if (header.sh_type == SHT_NOBITS || header.sh_size > maxSize) return ElfSectionResult::NoSection;
        // elf_getdata checks that the section lies inside the file.
        Elf_Data* data = elf_getdata(section, nullptr);
        // The size is checked again on the data libelf actually returned, and an empty or
        // bufferless section counts as having no contents.
        if (data == nullptr || data->d_buf == nullptr || data->d_size == 0 || data->d_size > maxSize) {
            return ElfSectionResult::NoSection;
        }
        const auto* begin = static_cast<const uint8_t*>(data->d_buf);
        bytes.assign(begin, begin + data->d_size);
        return ElfSectionResult::Found;
    }
    return ElfSectionResult::NoSection;
}

}  // namespace platform::version
