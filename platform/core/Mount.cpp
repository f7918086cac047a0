/*
 * Keeps one process-wide list of mounted file trees and sends path lookups to them before the
 * disk. Mount and Unmount change the list under an exclusive lock and update the flag that
 * MountedAt tests first; lookups share the lock.
 */
#include "platform/core/Mount.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <utility>

namespace platform {

namespace {

struct Mounts {
    std::shared_mutex lock;
    std::vector<std::pair<std::string, std::shared_ptr<const MountedFiles>>> list;
    // Most programs mount nothing: their path functions then take no lock.
    std::atomic<bool> any{false};
};

Mounts& TheMounts() {
    static Mounts mounts;
    return mounts;
}

}  // namespace

void Mount(const std::string& root, std::shared_ptr<const MountedFiles> files) {
    Mounts& m = TheMounts();
    std::unique_lock guard(m.lock);
    auto it = std::find_if(m.list.begin(), m.list.end(), [&](const auto& e) { return e.first == root; });
    if (it != m.list.end())
        it->second = std::move(files);
    else
        m.list.emplace_back(root, std::move(files));
    m.any = true;
}

void Unmount(const std::string& root) {
    Mounts& m = TheMounts();
    std::unique_lock guard(m.lock);
    std::erase_if(m.list, [&](const auto& e) { return e.first == root; });
    m.any = !m.list.empty();
}

// Roots are tried in list order and the first prefix wins. With root "/d/a.iso:", the path
// "/d/a.iso:DATA/X" gives inner "DATA/X". The returned shared_ptr keeps the tree alive even if
// another thread unmounts it meanwhile.
std::shared_ptr<const MountedFiles> MountedAt(const std::string& path, std::string* inner) {
    Mounts& m = TheMounts();
    if (!m.any) return nullptr;
    std::shared_lock guard(m.lock);
    for (const auto& [root, files] : m.list) {
        if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) continue;
        if (inner) *inner = path.substr(root.size());
        return files;
    }
    return nullptr;
}

PathKind KindAt(const std::string& path) {
    std::string inner;
    if (auto files = MountedAt(path, &inner)) return files->KindAt(inner);
    namespace fs = std::filesystem;
    // With an error_code, a failed status throws nothing; a missing path comes out as None.
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return PathKind::None;
    if (fs::is_regular_file(st)) return PathKind::File;
    if (fs::is_directory(st)) return PathKind::Folder;
    return PathKind::Other;
}

}  // namespace platform
