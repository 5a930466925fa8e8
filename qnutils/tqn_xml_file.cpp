#include "qnutils/tqn_xml_file.h"

#include <pugixml.hpp>

#include <fstream>
#include <istream>
#include <ostream>

#include "platform/base/text_error.h"

namespace qnutils {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// pugixml ends its lines with LF; the launcher's files end them with CR LF.
class CrLfWriter : public pugi::xml_writer {
public:
    explicit CrLfWriter(std::ostream& out) : out_(out) {}

    void write(const void* data, size_t size) override {
        const std::string_view bytes(static_cast<const char*>(data), size);
        size_t from = 0;
        for (size_t newline; (newline = bytes.find('\n', from)) != std::string_view::npos; from = newline + 1) {
            out_.write(bytes.data() + from, static_cast<std::streamsize>(newline - from));
            out_.write("\r\n", 2);
        }
        out_.write(bytes.data() + from, static_cast<std::streamsize>(bytes.size() - from));
    }

private:
    std::ostream& out_;
};

void Check(const pugi::xml_parse_result& result) {
    if (!result) {
        throw platform::TextError(std::string("XML: ") + result.description() + " at byte " +
                                  std::to_string(result.offset));
    }
}

}  // namespace

TQNXmlFile::TQNXmlFile() : document_(std::make_unique<pugi::xml_document>()) {}

TQNXmlFile::~TQNXmlFile() = default;

pugi::xml_node TQNXmlFile::Root() const { return document_->document_element(); }

pugi::xml_node TQNXmlFile::CreateRoot(std::string_view name) {
    document_->reset();
    return document_->append_child(std::string(name).c_str());
}

void TQNXmlFile::LoadFromStream(std::istream& in) {
    // The document's own byte-order mark or declaration decides the encoding.
    Check(document_->load(in, pugi::parse_default, pugi::encoding_auto));
}

void TQNXmlFile::LoadFromString(std::string_view utf8) {
    Check(document_->load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8));
}

void TQNXmlFile::SaveToStream(std::ostream& out) const {
    // The declaration is written here rather than kept as a node, so that
    // every document carries the same one, whatever it was loaded from.
    out.write(kDeclaration.data(), static_cast<std::streamsize>(kDeclaration.size()));
    CrLfWriter writer(out);
    document_->save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    out.flush();
    if (!out) throw platform::TextError("XML: the document could not be written");
}

void TQNXmlFile::SaveToFile(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw platform::TextError("XML: cannot create " + path.string());
    SaveToStream(out);
}

}  // namespace qnutils
