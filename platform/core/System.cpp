#include "platform/core/System.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform::sys {

std::string ExecutablePath() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

long CurrentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

void SetThreadScheduling(long tid, bool idle, int nice) {
    if (tid <= 0) return;
    sched_param param{};
    param.sched_priority = 0;
    (void)sched_setscheduler(static_cast<pid_t>(tid), idle ? SCHED_IDLE : SCHED_OTHER, &param);
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

bool SomethingAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

FileReader::~FileReader() { Close(); }

void FileReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FileReader::Open(const std::string& path) {
    Close();
    refusal_ = Refusal::None;
    reason_.clear();
    size_ = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        refusal_ = errno == ENOENT ? Refusal::NotFound : Refusal::CannotOpen;
        reason_ = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refusal_ = S_ISDIR(st.st_mode) ? Refusal::Folder : Refusal::NotRegular;
        ::close(fd);
        return false;
    }
    // Reading a regular file never waits anyway; the descriptor goes on as an ordinary one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    size_ = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

std::ptrdiff_t FileReader::Read(void* buffer, std::size_t size) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) reason_ = std::strerror(errno);
        return n < 0 ? -1 : static_cast<std::ptrdiff_t>(n);
    }
}

std::FILE* FileReader::ReleaseToStream() {
    std::FILE* stream = fd_ >= 0 ? ::fdopen(fd_, "rb") : nullptr;
    if (stream) fd_ = -1;
    Close();
    return stream;
}

}  // namespace platform::sys
