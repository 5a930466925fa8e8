/*
 * Turns a member's raw name into a relative path. Absolute names and drive letters are refused
 * first. The name is then split on either separator: empty and "." parts are dropped, while "..",
 * parts that are too long and too many levels are refused. The remaining parts are joined with
 * "/".
 */
#include "platform/zip/member_path.h"

#include <string>

namespace platform::zip {
namespace {

constexpr size_t kMaxPartBytes = 255;   // NAME_MAX of Linux file systems
constexpr size_t kMaxNameBytes = 4095;  // PATH_MAX less its terminating zero

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<MemberPath> ParseMemberName(std::string_view name, std::string& reason) {
    if (name.empty()) {
        reason = "an empty name";
        return std::nullopt;
    }
    if (name.size() > kMaxNameBytes) {
        reason = "a name longer than 4095 bytes";
        return std::nullopt;
    }
    if (!name.empty() && IsSeparator(name.front())) {
        reason = "an absolute name";
        return std::nullopt;
    }
    // "C:" names a drive on the system the archives come from, with or
    // without a separator after it.
    if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') {
        reason = "a drive letter";
        return std::nullopt;
    }
    MemberPath path;
    path.path.reserve(name.size());
    // A trailing separator marks a folder even when its last parts collapse, as in "a/./".
    path.folder = !name.empty() && IsSeparator(name.back());
    size_t start = 0;
    // The <= visits the part after the last separator, which is empty when the name ends in one:
    // "a\b/" gives parts "a", "b" and "", so the path "a/b" at depth 2, a folder.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            reason = "a \"..\" part";
            return std::nullopt;
        }
        if (part.size() > kMaxPartBytes) {
            reason = "a part longer than 255 bytes";
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            // The check comes before the increment, so depth never passes kMaxMemberDepth.
            if (path.depth == kMaxMemberDepth) {
                reason = "more than " + std::to_string(kMaxMemberDepth) + " levels";
                return std::nullopt;
            }
            if (path.depth++ != 0) path.path += '/';
            path.path += part;
        }
        start = end + 1;
    }
    return path;
}

}  // namespace platform::zip
