/*
 * Opens a path as a title and serves a plain folder's files by name. OpenTitle makes the path
 * absolute, hands anything that is not a directory to OpenImageTitle, and otherwise wraps the
 * directory in a FolderSource. That source puts its root before the name and resolves letter case
 * anew at each call, keeping no state beyond what its base holds. HoldsTitle works through the
 * TitleSource interface, so it serves images as well as folders.
 */
#include "platform/services/TitleSource.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/services/Folders.h"
#include "platform/services/ImageSource.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A folder on disk: the path functions as they always were.
class FolderSource final : public TitleSource {
public:
    FolderSource(std::string root, std::string label)
        : TitleSource(TitleKind::Folder, std::move(root), std::move(label)) {}

    PathKind KindOf(const std::string& name) const override { return KindAt(Path(name)); }

    std::vector<std::string> List(const std::string& name) const override {
        std::vector<std::string> names;
        std::error_code ec;
        // The error_code forms do not throw: a folder that cannot be opened yields the end
        // iterator at once, and so an empty list.
        for (fs::directory_iterator it(Path(name), ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::uint8_t> ReadFile(const std::string& name, std::size_t maxBytes) const override {
        return ReadWholeFile(Path(name), maxBytes);
    }

    // Cuts by length, so it relies on resolution leaving the root's length as it was.
    std::string Resolve(const std::string& name) const override { return Path(name).substr(Root().size()); }

private:
    std::string Path(const std::string& name) const { return ResolveCaseInsensitive(Root() + name); }
};

std::string FolderName(const std::string& dir) {
    // "/media/cdrom/" gives "/media/cdrom" and then "cdrom"; without the final slash the name
    // would be "media". For "/" no name is left, and dir itself is the label.
    const fs::path p = fs::path(dir).parent_path();  // dir ends in '/'
    const std::string name = p.filename().string();
    return name.empty() ? dir : name;
}

}  // namespace

bool HoldsTitle(const TitleSource& source, const std::string& folder) {
    std::string data = folder;
    if (!data.empty() && data.back() != '/') data += '/';
    data += "Data";
    return source.KindOf(data) == PathKind::Folder && source.KindOf(data + "/Shell00.GDT") == PathKind::File;
}

OpenedTitle OpenTitle(const std::string& path, const std::string& subfolder) {
    OpenedTitle out;
    auto refuse = [&out](std::string why) {
        out.error = std::move(why);
        out.notATitle = true;
        return out;
    };
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (path.empty() || !fs::exists(st)) return refuse("no folder " + Quoted(path));
    std::string dir = fs::absolute(path, ec).lexically_normal().string();
    if (dir.empty()) return refuse("cannot find " + Quoted(path) + ": " + ec.message());
    if (!fs::is_directory(st)) return OpenImageTitle(dir, subfolder);
    if (dir.back() != '/') dir += '/';
    if (!subfolder.empty()) {
        std::string below = ResolveCaseInsensitive(dir + subfolder);
        if (KindAt(below) != PathKind::Folder) return refuse("no folder " + Quoted(dir + subfolder));
        // subfolder may hold "." or "..", which would otherwise stay in Root() and become the
        // label.
        below = fs::path(below).lexically_normal().string();
        if (below.back() != '/') below += '/';
        dir = std::move(below);
    }
    out.source = std::make_shared<FolderSource>(dir, FolderName(dir));
    return out;
}
}  // namespace platform
