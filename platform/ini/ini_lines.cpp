/*
 * Splits INI text into lines held as byte offsets, classifies each line and searches the resulting
 * table. SplitLines skips a leading byte-order mark, cuts the text at each "\n", and calls
 * Classify to fill in the kind, indent, name and value of each line as Spans into the same text.
 * FindSection, SectionEnd and FindEntry are meant to be chained: a header index, then one past its
 * body, then the first matching entry in that range. Each search returns its end bound when
 * nothing matches.
 */
#include "platform/ini/ini_lines.h"

#include "platform/base/text.h"

namespace platform::ini {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// `part` must be a view into `text`, because the offset is a pointer difference between the two.
Span SpanOf(std::string_view text, std::string_view part) {
    return Span{static_cast<size_t>(part.data() - text.data()), part.size()};
}

void Classify(std::string_view text, IniLine& line) {
    const std::string_view content = text.substr(line.begin, line.contentEnd - line.begin);
    const std::string_view trimmed = Trim(content);
    // For a blank line the indent is the whole content; otherwise it runs up to the first
    // non-space, so "  a=1" gets an indent of 2 bytes.
    line.indent = SpanOf(text, content.substr(0, trimmed.empty() ? content.size() : trimmed.data() - content.data()));
    if (trimmed.empty()) {
        line.kind = LineKind::Blank;
        return;
    }
    if (trimmed.front() == '[') {
        // The last "]" closes the name and anything after it is ignored: "[a] x" names section a,
        // and "[a]b]" names a]b.
        const size_t close = trimmed.rfind(']');
        if (close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = SpanOf(text, Trim(trimmed.substr(1, close - 1)));
            return;
        }
    }
    // This test comes after the header test, so a "[" line without "]" becomes an entry, never a
    // comment.
    if (trimmed.front() == ';') {
        line.kind = LineKind::Comment;
        return;
    }
    line.kind = LineKind::Entry;
    // The split is at the first "=": "a=b=c" has the name a and the value b=c.
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        line.name = SpanOf(text, trimmed);
        return;
    }
    line.hasValue = true;
    line.name = SpanOf(text, Trim(trimmed.substr(0, equals)));
    // An empty value still points into its own line, so that spans stay ordered.
    const std::string_view after = trimmed.substr(equals + 1);
    const std::string_view value = Trim(after);
    line.value = value.empty() ? Span{SpanOf(text, after).begin, 0} : SpanOf(text, value);
}

}  // namespace

bool IsIniSpace(char c) {
    // Ctrl-Z (0x1A) counts as whitespace too, so it is trimmed like a blank.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsIniSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsIniSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<IniLine> SplitLines(std::string_view text) {
    std::vector<IniLine> lines;
    // A byte-order mark is skipped only at offset 0; anywhere else it is ordinary content.
    size_t pos = text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
    // Text that is empty or ends in "\n" produces no empty trailing line.
    while (pos < text.size()) {
        IniLine line;
        line.begin = pos;
        const size_t newline = text.find('\n', pos);
        // A last line without "\n" gets next == contentEnd, so HasEnding reports false for it.
        if (newline == std::string_view::npos) {
            line.contentEnd = text.size();
            line.next = text.size();
        } else {
            // Only a "\r" directly before the "\n" is dropped; a lone "\r" stays in the content,
            // where Trim still removes it from the ends. The newline > pos test keeps the check
            // from reading the previous line's byte.
            line.contentEnd = (newline > pos && text[newline - 1] == '\r') ? newline - 1 : newline;
            line.next = newline + 1;
        }
        Classify(text, line);
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

size_t FindSection(std::string_view text, const std::vector<IniLine>& lines, std::string_view section) {
    section = Trim(section);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first matching header wins; later headers with the same name are never searched.
        if (lines[i].kind == LineKind::Section && EqualsIgnoreAsciiCase(lines[i].name.In(text), section)) return i;
    }
    return lines.size();
}

size_t SectionEnd(const std::vector<IniLine>& lines, size_t header) {
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section) ++i;
    return i;
}

size_t FindEntry(std::string_view text, const std::vector<IniLine>& lines, size_t first, size_t last,
                 std::string_view key) {
    key = Trim(key);
    for (size_t i = first; i < last; ++i) {
        // Blank and comment lines never match, and among duplicate keys the first one wins.
        if (lines[i].kind == LineKind::Entry && EqualsIgnoreAsciiCase(lines[i].name.In(text), key)) return i;
    }
    return last;
}

}  // namespace platform::ini
