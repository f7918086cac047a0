/*
 * Thin wrappers over Linux and POSIX calls for scheduling, memory, file replacement and plain
 * reading. Failures come back as return values, and where a text is kept it is taken from errno
 * before another call can overwrite it. A FileReader owns one descriptor: Open sets it together
 * with the refusal, reason and size, the reads use it, and Close or ReleaseToStream gives it up,
 * after which fd_ is -1 and reads fail.
 */
#include "platform/core/System.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform::sys {

void PrefaultForWriting(void* p, std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kMinimum = std::size_t{64} << 10;
    if (size < kMinimum) return;
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // begin rounds up and end rounds down, so partial pages shared with neighbouring data are left
    // out: with 4096-byte pages, p = 5000 and size = 70000 give 8192 to 73728. madvise needs the
    // aligned start, and the mask works because a page size is a power of two.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(page - 1);
    // Older kernels refuse the advice (EINVAL): the pages then come one fault at a time.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)size;
#endif
}

std::string ExecutablePath() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

long CurrentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

void SetThreadScheduling(long tid, bool idle, int nice) {
    // Zero would name the caller itself in both calls below.
    if (tid <= 0) return;
    sched_param param{};
    // Linux accepts only priority 0 for SCHED_IDLE and SCHED_OTHER.
    param.sched_priority = 0;
    (void)sched_setscheduler(static_cast<pid_t>(tid), idle ? SCHED_IDLE : SCHED_OTHER, &param);
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

bool SomethingAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

namespace {

// write(2) until all is written; a write the system interrupts is taken up again.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // a write that takes nothing would never end
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool ReplaceFileDurably(const std::string& path, std::string_view bytes, std::string& reason) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // "data/a.txt" gives "data/.a.txt.new-XXXXXX". It is the same folder because rename cannot
    // cross file systems; mkostemp replaces the X's in place, so temp then holds the real name for
    // rename and unlink.
    std::string temp = (slash == std::string::npos ? std::string() : dir) + "." + name + ".new-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    auto fail = [&](int fdToClose) {
        // Read errno first: close and unlink may change it.
        reason = std::strerror(errno);
        if (fdToClose >= 0) ::close(fdToClose);
        ::unlink(temp.c_str());
        return false;
    };
    if (!WriteAll(fd, bytes)) return fail(fd);
    // Flushed before the rename, or a crash could leave the final name on a file whose bytes never
    // reached the disk.
    if (::fsync(fd) != 0) return fail(fd);
    // Linux gives up the descriptor even when close fails, so fail gets -1 and does not close it
    // twice.
    if (::close(fd) != 0) return fail(-1);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(-1);
    // The rename itself lasts only once the folder's entry is on the disk.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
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
    // Asks the open descriptor, not the path, so the file tested is the one read later even if the
    // path is replaced meanwhile.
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

std::ptrdiff_t FileReader::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    if (fd_ < 0 || offset > static_cast<std::uint64_t>(INT64_MAX)) return -1;
    std::size_t got = 0;
    // One pread may return less than asked; the loop goes on from offset + got until the buffer is
    // full or the file ends.
    while (got < size) {
        const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(got);
}

std::FILE* FileReader::ReleaseToStream() {
    std::FILE* stream = fd_ >= 0 ? ::fdopen(fd_, "rb") : nullptr;
    // The stream owns the descriptor now, so Close must not see it; when fdopen failed, Close
    // still closes it.
    if (stream) fd_ = -1;
    Close();
    return stream;
}

}  // namespace platform::sys
