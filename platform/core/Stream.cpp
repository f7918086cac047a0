/*
 * Moves bytes between memory, files and other streams. The TStream helpers are built on the
 * virtual Read, Write and Seek, so a new stream type gets exact reads, copying and integers from
 * those three. The memory streams keep their own position, while TFileStream leaves it to the C
 * library. ReadWholeFile, CheckPresentFileReadable and FileExists look in the mounts before the
 * disk; TFileStream goes straight to the disk.
 */
#include "platform/core/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Mount.h"
#include "platform/core/System.h"

namespace platform {

// Finds the end by seeking there, then restores the position, so the stream must be seekable.
// TFileStream relies on this version.
std::int64_t TStream::Size() {
    const std::int64_t pos = Seek(0, SeekOrigin::Current);
    const std::int64_t end = Seek(0, SeekOrigin::End);
    Seek(pos, SeekOrigin::Begin);
    return end;
}

// A short read throws after the position has moved and part of the buffer may be filled. A count
// of 0 never reaches Read, so an empty buffer's null pointer is fine.
void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError(consts::SReadError);
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(consts::SWriteError);
}

// Works in pieces of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928. If the source runs
// short, the pieces already written stay in this stream.
std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    std::int64_t left = count;
    std::uint8_t chunk[64 * 1024];
    while (left > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof chunk));
        source.ReadBuffer(chunk, n);
        WriteBuffer(chunk, n);
        left -= static_cast<std::int64_t>(n);
    }
    return count;
}

std::uint8_t TStream::ReadByte() {
    std::uint8_t b;
    ReadBuffer(&b, 1);
    return b;
}

std::int32_t TStream::ReadInt32() {
    std::uint8_t b[4];
    ReadBuffer(b, 4);
    // Bytes 2C 01 00 00 give 0x12C = 300 on any host byte order. The parts are joined as unsigned,
    // since shifting into a signed top bit is not portable.
    return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                                     std::uint32_t{b[3]} << 24);
}

void TStream::WriteInt32(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    WriteBuffer(b, 4);
}

namespace {

// Turns a seek request into an absolute position: offset -30 from the end of 100 bytes gives 70. A
// result beyond the end is accepted, and the streams' Read and Write deal with it.
std::int64_t NewPosition(std::int64_t pos, std::int64_t size, std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos : size;
    // The base is not negative, so just a positive offset can overflow. That test comes first and
    // keeps the sum from being evaluated when it would.
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0)
        throw EStreamError("Invalid stream position");
    return base + offset;
}

}  // namespace

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    // The position may lie past the end; without this test the subtraction below would wrap
    // around.
    if (pos_ >= data_.size()) return 0;
    const std::size_t n = std::min(count, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return 0;
    // Writing past the end fills the gap with zeros: 4 bytes held, position 10 and 2 bytes written
    // give 12 bytes, of which 4 to 9 are zero.
    if (pos_ + count > data_.size()) data_.resize(pos_ + count);
    std::memcpy(data_.data() + pos_, buffer, count);
    pos_ += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    pos_ = static_cast<std::size_t>(NewPosition(static_cast<std::int64_t>(pos_), Size(), offset, origin));
    return static_cast<std::int64_t>(pos_);
}

void TMemoryStream::SetSize(std::size_t size) {
    data_.resize(size);
    pos_ = std::min(pos_, size);
}

void TMemoryStream::Clear() {
    data_.clear();
    // clear alone keeps the capacity; this asks for the memory back.
    data_.shrink_to_fit();
    pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    // Bytes already in memory are copied in one go, without zero-filling the buffer first.
    std::span<const std::uint8_t> held;
    // A stream loading from itself must not take this path, because vector::assign may not be
    // given iterators into the same vector.
    bool inMemory = true;
    if (auto* m = dynamic_cast<TMemoryStream*>(&source); m && m != this)
        held = m->Bytes();
    else if (auto* b = dynamic_cast<TBytesStream*>(&source))
        held = b->Bytes();
    else
        inMemory = false;
    if (inMemory) {
        data_.assign(held.begin(), held.end());
        pos_ = 0;
        // Leaves the source at its end, as reading it through would have.
        source.SetPosition(static_cast<std::int64_t>(held.size()));
        return;
    }
    const std::int64_t size = source.Size();
    // The old content is gone from here on, even if the source then raises EReadError.
    data_.resize(static_cast<std::size_t>(size));
    pos_ = 0;
    source.ReadBuffer(data_.data(), data_.size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    // ReadWholeFile finishes before the assignment, so a failed load keeps the old content and
    // position.
    data_ = ReadWholeFile(fileName);
    pos_ = 0;
}

// Writes all the content at dest's current position; this stream's own position plays no part and
// does not move.
void TMemoryStream::SaveToStream(TStream& dest) { dest.WriteBuffer(data_.data(), data_.size()); }

void TMemoryStream::SaveToFile(const std::string& fileName) {
    TFileStream f(fileName, FileMode::Create);
    SaveToStream(f);
}

std::vector<std::uint8_t> TMemoryStream::Release() {
    std::vector<std::uint8_t> out = std::move(data_);
    // A moved-from vector has no specified content, so it is emptied explicitly.
    data_.clear();
    pos_ = 0;
    return out;
}

std::size_t TBytesStream::Read(void* buffer, std::size_t count) {
    if (pos_ >= bytes_.size()) return 0;
    const std::size_t n = std::min(count, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
}

std::int64_t TBytesStream::Seek(std::int64_t offset, SeekOrigin origin) {
    pos_ = static_cast<std::size_t>(NewPosition(static_cast<std::int64_t>(pos_), Size(), offset, origin));
    return static_cast<std::int64_t>(pos_);
}

namespace {

[[noreturn]] void CannotRead(const std::string& fileName, const char* reason) {
    throw EReadError(Format(consts::SFReadErrorEx, fileName.c_str(), reason));
}

}  // namespace

void OpenRegularFile(sys::FileReader& file, const std::string& fileName) {
    if (file.Open(fileName)) return;
    // CannotRead does not return, so the cases cannot fall into each other.
    switch (file.Refused()) {
        case sys::FileReader::Refusal::Folder: CannotRead(fileName, consts::SIsAFolder);
        case sys::FileReader::Refusal::NotRegular: CannotRead(fileName, consts::SNotARegularFile);
        default: throw EFOpenError(Format(consts::SFOpenErrorEx, fileName.c_str(), file.Reason().c_str()));
    }
}

TFileStream::TFileStream(const std::string& fileName, FileMode mode) : fileName_(fileName) {
    if (mode == FileMode::OpenRead) {
        sys::FileReader file;
        OpenRegularFile(file, fileName);
        file_ = file.ReleaseToStream();
        if (!file_) throw EOutOfResources(consts::SOutOfResources);
        return;
    }
    // "wb" empties an existing file or makes a new one; "r+b" keeps the content and fails when the
    // file is missing.
    file_ = std::fopen(fileName.c_str(), mode == FileMode::Create ? "wb" : "r+b");
    if (!file_) {
        // Copied at once, before a later library call can change errno or the message buffer.
        const std::string reason = std::strerror(errno);
        if (mode == FileMode::Create)
            throw EFCreateError(Format(consts::SFCreateErrorEx, fileName.c_str(), reason.c_str()));
        throw EFOpenError(Format(consts::SFOpenErrorEx, fileName.c_str(), reason.c_str()));
    }
}

TFileStream::~TFileStream() {
    if (file_) std::fclose(file_);
}

// A short count means either the end of the file or an error; Failed tells them apart.
std::size_t TFileStream::Read(void* buffer, std::size_t count) { return std::fread(buffer, 1, count, file_); }

bool TFileStream::Failed() const { return std::ferror(file_) != 0; }

// On a stream opened for both, the C library requires a Seek between a Read and a following Write,
// and the reverse.
std::size_t TFileStream::Write(const void* buffer, std::size_t count) { return std::fwrite(buffer, 1, count, file_); }

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    if (fseeko(file_, offset, whence) != 0) throw EStreamError("Invalid stream position");
    return ftello(file_);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& fileName, std::size_t maxBytes) {
    std::string inner;
    if (auto mounted = MountedAt(fileName, &inner)) return mounted->Read(inner, fileName, maxBytes);
    sys::FileReader file;
    OpenRegularFile(file, fileName);
    // Tested before the reserve, so an oversized file costs no allocation.
    if (file.Size() > maxBytes) CannotRead(fileName, consts::SFileTooLarge);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(file.Size()));
    std::uint8_t chunk[64 * 1024];
    // Reads until the end is reported; the size from the file system just serves as a first guess.
    // With maxBytes 70000, a first piece of 65536 leaves room for 4464, and a second piece of 5000
    // is refused. The content never exceeds maxBytes, so the subtraction cannot wrap.
    for (;;) {
        const std::ptrdiff_t n = file.Read(chunk, sizeof chunk);
        // The error box shows this text: name the file, as the open error does.
        if (n < 0) CannotRead(fileName, file.Reason().c_str());
        if (n == 0) break;
        // Files that grow while read, or whose size the file system does not know.
        if (static_cast<std::size_t>(n) > maxBytes - out.size()) CannotRead(fileName, consts::SFileTooLarge);
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

void CheckPresentFileReadable(const std::string& fileName) {
    std::string inner;
    if (auto mounted = MountedAt(fileName, &inner)) {
        const PathKind kind = mounted->KindAt(inner);
        if (kind == PathKind::None) return;
        if (kind == PathKind::Folder) CannotRead(fileName, consts::SIsAFolder);
        if (kind == PathKind::Other) CannotRead(fileName, consts::SNotARegularFile);
        if (mounted->SizeAt(inner) > kMaxFileBytes) CannotRead(fileName, consts::SFileTooLarge);
        return;
    }
    if (!sys::SomethingAt(fileName)) return;  // nothing there: the caller's missing file
    sys::FileReader file;
    // Opening alone brings out the errors; no content is read here.
    OpenRegularFile(file, fileName);
    if (file.Size() > kMaxFileBytes) CannotRead(fileName, consts::SFileTooLarge);
}

bool FileExists(const std::string& fileName) {
    const PathKind kind = KindAt(fileName);
    // Other counts as existing, so a load of a FIFO or device goes ahead and reports its error
    // instead of passing for a missing file.
    return kind != PathKind::None && kind != PathKind::Folder;
}

}  // namespace platform
