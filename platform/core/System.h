#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The operating system's own calls, for the parts of the toolkit outside the backends. Nothing
// else outside platform/backend/ includes a system header: the rest is standard C++.
namespace platform::sys {

// Full path of the running executable; empty when the system cannot tell.
std::string ExecutablePath();

// The system's id of the calling thread (what the scheduler knows it by).
long CurrentThreadId();
// Puts thread tid in the idle scheduling class, or the normal one with the given nice value
// (-20 .. 19). Best effort: a change the system refuses (raising a priority needs privileges
// this program usually lacks) is ignored.
void SetThreadScheduling(long tid, bool idle, int nice);

// Makes the whole pages inside [p, p + size) present and writable in one call, where the system
// can, so that writing a large new block does not take a page fault per page; best effort, and
// nothing for blocks under 64 KiB.
void PrefaultForWriting(void* p, std::size_t size);

// True when something has that name, even a link that leads nowhere.
bool SomethingAt(const std::string& path);

// Replaces the file at path with bytes so that a crash at any moment leaves either the old file
// or the new one, whole: the bytes go to a new file in the same folder (mode 0600), are flushed
// to the disk, and that file is renamed over path; the folder's entry is flushed as well. False,
// with the system's text in reason, when a step fails: the old file is then as it was and the new
// one removed. A crash may leave the new one behind, named "." + path's file name + ".new-" and
// six characters.
bool ReplaceFileDurably(const std::string& path, std::string_view bytes, std::string& reason);

// A file opened for reading through the system's calls, with no buffering of ours; closed when
// it goes. Only a regular file opens, and the open never blocks: a FIFO is refused like a
// folder, a device or a socket, not waited on for a writer.
class FileReader {
public:
    // Why the last Open failed.
    enum class Refusal { None, NotFound, CannotOpen, Folder, NotRegular };

    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Opens path (closing a file already open) when it leads, through any links, to a regular
    // file; false when not, and Refused() says why.
    bool Open(const std::string& path);
    bool NotFound() const { return refusal_ == Refusal::NotFound; }
    Refusal Refused() const { return refusal_; }
    // The system's text for the last failed open (NotFound, CannotOpen) or read.
    const std::string& Reason() const { return reason_; }
    // The size the file system gave at the open; 0 also for files that do have bytes (as some
    // under /proc), so readers keep count themselves.
    std::uint64_t Size() const { return size_; }
    // Reads up to size bytes: the count read, 0 at the end of the file, -1 on an error (an I/O
    // error; Reason() has the system's text). A read the system interrupts is taken up again.
    std::ptrdiff_t Read(void* buffer, std::size_t size);
    // Reads up to size bytes at offset without moving the position, and may be called from
    // several threads at once: the count read (short only at the end of the file), -1 on an
    // error (Reason() is not set: threads would race for it).
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    // Hands the open file over as a C stream for reading, which the caller closes with
    // fclose; nullptr (the file closed) when that cannot be had.
    std::FILE* ReleaseToStream();

private:
    void Close();
    int fd_ = -1;
    Refusal refusal_ = Refusal::None;
    std::string reason_;
    std::uint64_t size_ = 0;
};

}  // namespace platform::sys
