#pragma once
// Things that can sit at a title file's name besides a good file: a FIFO (opening it would wait
// for a writer), a folder, a device, a socket, links that lead nowhere, a file that opens but
// cannot be read, and a file over the size cap (sparse: it costs no disk).
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Stream.h"

namespace oddfiles {

namespace fs = std::filesystem;

enum class Kind { Fifo, Folder, DevZero, Dangling, Looping, Socket, Unreadable, OverCap };

struct Odd {
    Kind kind;
    const char* what;
};

inline const std::vector<Odd> kAll = {
    {Kind::Fifo, "a FIFO"},
    {Kind::Folder, "a folder"},
    {Kind::DevZero, "a link to /dev/zero"},
    {Kind::Dangling, "a dangling link"},
    {Kind::Looping, "a link to itself"},
    {Kind::Socket, "a socket"},
    {Kind::Unreadable, "a file that opens but cannot be read"},
    {Kind::OverCap, "a file over the size cap"},
};

// Puts the odd thing at path (whatever was there goes). A socket lives while its descriptor is
// open: the returned descriptor (or -1) is the caller's to close.
inline int Make(Kind kind, const fs::path& path) {
    fs::remove_all(path);
    switch (kind) {
        case Kind::Fifo:
            if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + path.string());
            break;
        case Kind::Folder: fs::create_directory(path); break;
        case Kind::DevZero: fs::create_symlink("/dev/zero", path); break;
        case Kind::Dangling: fs::create_symlink(path.string() + ".gone", path); break;
        case Kind::Looping: fs::create_symlink(path.filename(), path); break;
        case Kind::Unreadable:
            // A regular file by its mode whose reading fails: no permission bit stops root.
            fs::create_symlink("/proc/self/mem", path);
            break;
        case Kind::OverCap: {
            std::ofstream(path, std::ios::binary) << "GIF89a";
            fs::resize_file(path, platform::kMaxFileBytes + 1);
            break;
        }
        case Kind::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string p = path.string();
            if (p.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + p);
            std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                throw std::runtime_error("cannot bind a socket at " + p);
            return fd;
        }
    }
    return -1;
}

// Watches a FIFO: whoever still waits in an open of it for reading after a few seconds is let
// go by opening its writing end, and Blocked() tells: a test then fails instead of hanging.
class FifoWatch {
public:
    explicit FifoWatch(fs::path fifo) : fifo_(std::move(fifo)), thread_([this] { Run(); }) {}
    ~FifoWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    bool Blocked() const { return blocked_; }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::seconds(10), [this] { return stop_; })) return;
        // Opening the writing end without blocking succeeds only while a reader waits.
        while (!wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stop_; })) {
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                blocked_ = true;
                ::close(fd);
            }
        }
    }

    fs::path fifo_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> blocked_{false};
    std::thread thread_;
};

// The odd thing for one scope; the name is empty again afterwards. A FIFO is watched.
class Scoped {
public:
    Scoped(Kind kind, fs::path path) : path_(std::move(path)), fd_(Make(kind, path_)) {
        if (kind == Kind::Fifo) watch_ = std::make_unique<FifoWatch>(path_);
    }
    ~Scoped() {
        watch_.reset();
        if (fd_ >= 0) ::close(fd_);
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    // Someone waited on the FIFO until the watch let them go.
    bool Blocked() const { return watch_ && watch_->Blocked(); }

private:
    fs::path path_;
    int fd_;
    std::unique_ptr<FifoWatch> watch_;
};

}  // namespace oddfiles
