#pragma once
#include <cstddef>
#include <string>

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

// A file opened for reading through the system's calls, with no buffering of ours; closed when
// it goes.
class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Opens path (closing a file already open); false when it cannot, and then NotFound() says
    // whether that is because nothing has that name.
    bool Open(const std::string& path);
    bool NotFound() const { return notFound_; }
    // Reads up to size bytes: the count read, 0 at the end of the file, -1 on an error (a
    // folder, an I/O error). A read the system interrupts is taken up again.
    std::ptrdiff_t Read(void* buffer, std::size_t size);

private:
    void Close();
    int fd_ = -1;
    bool notFound_ = false;
};

}  // namespace platform::sys
