#pragma once
// TQNSysfn: the launcher's folder, path, process and object-persistence
// operations. Class operations only, on the caller's thread; paths are
// UTF-8, and a folder part is everything up to and including the last "/".

#include <string>
#include <string_view>

namespace platform::forms {
class Persistent;
}  // namespace platform::forms
namespace pugi {
class xml_node;
}  // namespace pugi

namespace qnutils {

class TQNSysfn {
public:
    TQNSysfn() = delete;

    // Deletes the folder's content, then the folder. Refuses "" and every
    // path whose canonical form is "/". Symbolic links, the given path
    // included, are removed as links; their targets are never entered, also
    // when one is swapped in during the walk. Read-only entries go too
    // (their folder is made writable when it must be). The walk holds a few
    // descriptors whatever the tree's depth; a folder moved away while it
    // runs ends it there. Whatever cannot be deleted stays, silently, and
    // keeps its folders.
    static void DeleteDir(std::string_view folder);

    // Creates every missing folder of the path's folder part.
    static void ForceFileDir(std::string_view filePath);

    // The canonical form of an existing path (links resolved, absolute);
    // any other text comes back as it is.
    static std::string LongPath(std::string_view path);

    // The running program's folder, canonical, ending in "/".
    static std::string ModuleDir();

    // $TMPDIR when it names a folder, else "/tmp"; canonical, ending in "/".
    static std::string TempDir();

    // Ends (SIGKILL) every process of the caller's real user, PID above 1,
    // whose program file name (without folder) equals `programName`, case
    // ignored. Each candidate is pinned with a process descriptor before it
    // is checked and signalled through it, so a reused PID is never hit.
    // When the caller itself matches, it ends last, with _exit(0), and the
    // call does not return. Result: whether the last signal was delivered;
    // false when nothing matched.
    static bool KillProcess(std::string_view programName);

    // Object persistence over published properties (the form is in
    // tqn_sysfn_xml.cpp). Reading throws platform::TextError for a value
    // its property cannot take.
    static void ReadObjectFromXml(platform::forms::Persistent& object, pugi::xml_node node);
    static void WriteObjectToXml(const platform::forms::Persistent& object, pugi::xml_node node);
};

}  // namespace qnutils
