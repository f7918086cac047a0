#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Files that live inside one file on disk (a disc image, an archive), reached through ordinary
// path strings: a mount's root is the image's path followed by ':' ("/home/u/disc.iso:"), and a
// path that begins with it names what lies below ("/home/u/disc.iso:DATA/HS002.JDT"). The path
// functions of the toolkit (ReadWholeFile, CheckPresentFileReadable, KindAt, and the services'
// ResolveCaseInsensitive and INI reader) consult the mounts first, so what reads a title by its
// path reads from an image unchanged. Nothing is mounted in the operating system.
namespace platform {

// What a path leads to.
enum class PathKind {
    None,    // nothing there (or a link that leads nowhere)
    File,    // a regular file, also through links
    Folder,  // a folder, also through links
    Other,   // something else: a FIFO, a device, a socket, a link inside an image
};

// One mounted tree of files, read-only. Paths below the root ("inner" paths) are '/'-separated
// and matched as the tree's media would: implementations ignore ASCII case and their format's
// name decorations. Implementations are safe to call from several threads at once.
class MountedFiles {
public:
    virtual ~MountedFiles() = default;

    virtual PathKind KindAt(std::string_view inner) const = 0;
    // The size the tree declares for the regular file at inner; 0 for anything else.
    virtual std::uint64_t SizeAt(std::string_view inner) const = 0;
    // The bytes of the regular file at inner, at most maxBytes, by ReadWholeFile's rules and
    // messages; shown is the full path as the caller wrote it, for those messages.
    virtual std::vector<std::uint8_t> Read(std::string_view inner, const std::string& shown,
                                           std::size_t maxBytes) const = 0;
    // inner with each component that names an entry written as the tree stores it; from the
    // first component that names nothing on, the rest as written. A trailing '/' is kept.
    virtual std::string Resolve(std::string_view inner) const = 0;
};

// From now on paths that begin with root reach files (replacing a mount at the same root).
void Mount(const std::string& root, std::shared_ptr<const MountedFiles> files);
void Unmount(const std::string& root);

// The mount that holds path, with the path below its root in inner; null when none does.
std::shared_ptr<const MountedFiles> MountedAt(const std::string& path, std::string* inner);

// What path leads to, on disk (following links) or in a mount.
PathKind KindAt(const std::string& path);

}  // namespace platform
