#pragma once
// TQNXmlFile: the XML document of the launcher's object persistence, on
// pugixml. It writes UTF-8 under the declaration
// <?xml version="1.0" encoding="UTF-8"?>, indented, every line ending in
// CR LF; it reads any encoding pugixml detects from a byte-order mark or
// the declaration. Callers that walk its nodes include <pugixml.hpp>.

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace qnutils {

class TQNXmlFile {
public:
    TQNXmlFile();
    ~TQNXmlFile();
    TQNXmlFile(const TQNXmlFile&) = delete;
    TQNXmlFile& operator=(const TQNXmlFile&) = delete;

    // The document element; an empty node when there is none.
    pugi::xml_node Root() const;
    // Empties the document and gives it a root element of that name.
    pugi::xml_node CreateRoot(std::string_view name);

    // Replace the document with the one read. Malformed input throws
    // platform::TextError naming the fault and its byte offset.
    void LoadFromStream(std::istream& in);
    void LoadFromString(std::string_view utf8);

    // Throw platform::TextError when the bytes cannot be written.
    void SaveToStream(std::ostream& out) const;
    void SaveToFile(const std::filesystem::path& path) const;

private:
    std::unique_ptr<pugi::xml_document> document_;
};

}  // namespace qnutils
