#include "platform/core/System.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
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

FileReader::~FileReader() { Close(); }

void FileReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FileReader::Open(const std::string& path) {
    Close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    notFound_ = fd_ < 0 && errno == ENOENT;
    return fd_ >= 0;
}

std::ptrdiff_t FileReader::Read(void* buffer, std::size_t size) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : static_cast<std::ptrdiff_t>(n);
    }
}

}  // namespace platform::sys
