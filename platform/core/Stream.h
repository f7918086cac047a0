#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace platform {

namespace sys {
class FileReader;
}

enum class SeekOrigin { Begin, Current, End };

// A byte stream. Read may return fewer bytes than asked (end of data); ReadBuffer may not.
class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes count bytes; returns how many were written.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Moves the position and returns the new one. Throws EStreamError for a negative result.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(std::int64_t pos) { Seek(pos, SeekOrigin::Begin); }
    virtual std::int64_t Size();

    // Exactly count bytes or EReadError.
    void ReadBuffer(void* buffer, std::size_t count);
    // Exactly count bytes or EWriteError.
    void WriteBuffer(const void* buffer, std::size_t count);
    // Copies count bytes from source's current position; count 0 copies all of source from its start.
    // Returns the bytes copied; a short source raises EReadError.
    std::int64_t CopyFrom(TStream& source, std::int64_t count);

    std::uint8_t ReadByte();
    std::int32_t ReadInt32();  // little-endian
    void WriteInt32(std::int32_t value);
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }

    // Resizes the content; the position is clamped to the new size.
    void SetSize(std::size_t size);
    void Clear();
    void LoadFromStream(TStream& source);            // whole source, from its start
    void LoadFromFile(const std::string& fileName);  // EFOpenError names the file
    void SaveToStream(TStream& dest);
    void SaveToFile(const std::string& fileName);

    std::uint8_t* Memory() { return data_.data(); }
    const std::uint8_t* Memory() const { return data_.data(); }
    std::span<const std::uint8_t> Bytes() const { return data_; }
    // Hands over the whole content; the stream becomes empty.
    std::vector<std::uint8_t> Release();

private:
    std::vector<std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// Reads a fixed block of memory that the caller keeps alive; writing fails.
class TBytesStream : public TStream {
public:
    explicit TBytesStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

enum class FileMode { OpenRead, Create, OpenReadWrite };

// A file on disk. Opening failures raise EFOpenError/EFCreateError naming the file; a file opened
// for reading must be a regular one (OpenRegularFile).
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, FileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    const std::string& FileName() const { return fileName_; }
    // The last read or write met an error other than the end of the file (a folder, an I/O error).
    bool Failed() const;

private:
    std::string fileName_;
    std::FILE* file_ = nullptr;
};

// Opens fileName in file when it leads (through any links) to a regular file. The open never
// blocks: a FIFO is refused like a folder, a device or a socket, not waited on. EFOpenError when
// it cannot be opened (missing, dangling or looping link, no permission), EReadError when it is
// no regular file; both name it.
void OpenRegularFile(sys::FileReader& file, const std::string& fileName);

// Largest file read whole into memory. A title's largest picture is well under 1 MB; the rest is
// headroom, and it keeps a huge or endless file from exhausting memory.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// Whole file into memory, by the rule of OpenRegularFile. EFOpenError names the file;
// EReadError names it when it cannot be read or holds more than maxBytes.
std::vector<std::uint8_t> ReadWholeFile(const std::string& fileName, std::size_t maxBytes = kMaxFileBytes);

// For loaders that take a missing file quietly: raises what ReadWholeFile would for a name at
// which something is present (a folder, a FIFO, a dangling link, a file over kMaxFileBytes);
// does nothing when nothing is there or the file can be read.
void CheckPresentFileReadable(const std::string& fileName);

// Whether fileName leads (on disk or in a mount) to something a load can read as a file: nothing
// there, or a folder, is none, so loaders that take a missing file quietly treat a folder alike.
// The name is used as given.
bool FileExists(const std::string& fileName);

}  // namespace platform
