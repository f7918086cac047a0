/*
 * Opens a disc image or archive as a title and serves its files. OpenImageTitle tells the format
 * from the content, gives ImageFiles its bytes, and has IndexEntries list the entries in one
 * libarchive pass, which also unpacks the files of held formats. From then on names are answered
 * from the index, while a read copies held bytes or starts a new Pass and counts headers up to the
 * entry's ordinal. ImageFiles is filled before it is shared as const; after that its byte counter
 * is the one field that changes, and it is atomic.
 */
#include "platform/services/ImageSource.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/System.h"
#include "platform/services/DiscImage.h"
#include "platform/services/Folders.h"
#include "platform/services/TitleIndex.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// What libarchive is asked to read: nothing but the one format the content showed, so no
// other reader (and no filter that runs an outside program) ever sees the file.
enum class ArchiveFormat { Iso9660, Zip, SevenZip, Tar };

// A file on disk kept open for reading at any offset, from any thread.
class FileBytes final : public ByteSource {
public:
    // size_ is read through file_, so file_ must stay declared before it: members are initialised
    // in the order of their declaration.
    explicit FileBytes(std::unique_ptr<sys::FileReader> file) : file_(std::move(file)), size_(file_->Size()) {}
    std::uint64_t Size() const override { return size_; }
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override {
        return file_->ReadAt(offset, buffer, size);
    }

private:
    std::unique_ptr<sys::FileReader> file_;
    std::uint64_t size_;
};

// Everything below an image's root: its bytes, the index made at the open and, for formats
// that cannot be read from the middle, the files' bytes held since then.
class ImageFiles final : public MountedFiles {
public:
    std::string path;  // the image as messages name it
    std::shared_ptr<const ByteSource> bytes;
    ArchiveFormat format = ArchiveFormat::Iso9660;
    bool filtered = false;  // a compressed tar
    TitleIndex index;
    bool held = false;  // files' bytes are in heldBytes, by entry
    // A null slot marks an entry with no bytes of its own here, such as a folder, a hard link or a
    // file over kMaxFileBytes.
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> heldBytes;
    // Mutable because const reads add to it, atomic because they may run on several threads.
    mutable std::atomic<std::uint64_t> bytesRead{0};

    PathKind KindAt(std::string_view inner) const override {
        const std::size_t at = index.Find(inner);
        return at == TitleIndex::kNone ? PathKind::None : index.At(at).kind;
    }
    std::uint64_t SizeAt(std::string_view inner) const override {
        const std::size_t at = index.Find(inner);
        return at == TitleIndex::kNone || index.At(at).kind != PathKind::File ? 0 : index.At(at).size;
    }
    std::string Resolve(std::string_view inner) const override { return index.Resolve(inner); }
    std::vector<std::uint8_t> Read(std::string_view inner, const std::string& shown,
                                   std::size_t maxBytes) const override;
};

// One pass of libarchive over an image's bytes, through callbacks that count what they read.
class Pass {
public:
    // Format, filter and callbacks must all be set before archive_read_open1, which may already
    // call them. If no archive object can be made, Opened() stays false and Error() reports the
    // lack of resources.
    explicit Pass(const ImageFiles& files) : files_(files), a_(archive_read_new()) {
        if (!a_) return;
        switch (files.format) {
            case ArchiveFormat::Iso9660: archive_read_support_format_iso9660(a_); break;
            // The seekable zip reader works from the central directory at the end of the file, so
            // it needs OnSeek.
            case ArchiveFormat::Zip: archive_read_support_format_zip_seekable(a_); break;
            case ArchiveFormat::SevenZip: archive_read_support_format_7zip(a_); break;
            case ArchiveFormat::Tar: archive_read_support_format_tar(a_); break;
        }
        if (files.filtered) archive_read_support_filter_gzip(a_);
        archive_read_set_read_callback(a_, &Pass::OnRead);
        archive_read_set_skip_callback(a_, &Pass::OnSkip);
        archive_read_set_seek_callback(a_, &Pass::OnSeek);
        // libarchive keeps this pointer for the whole pass, which is why a Pass must be neither
        // copied nor moved.
        archive_read_set_callback_data(a_, this);
        opened_ = archive_read_open1(a_) == ARCHIVE_OK;
    }
    ~Pass() {
        if (a_) archive_read_free(a_);
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    archive* A() const { return a_; }
    bool Opened() const { return opened_; }
    // Why the last call failed: the image ending early is said plainly.
    std::string Error() const {
        if (!a_) return consts::SOutOfResources;
        // An early end comes before libarchive's own text, which would describe a consequence of
        // it.
        if (cutShort_) return "the image is cut short: it ends before the data it lists";
        const char* e = archive_error_string(a_);
        return e && *e ? e : "unreadable data";
    }

private:
    // libarchive uses the returned block in place until the next read, so the buffer belongs to
    // the Pass and not to this function. A return of 0 tells it that the data ends, -1 that
    // reading failed.
    static la_ssize_t OnRead(archive* a, void* self, const void** out) {
        auto& p = *static_cast<Pass*>(self);
        const std::ptrdiff_t n = p.files_.bytes->ReadAt(p.pos_, p.buffer_, sizeof p.buffer_);
        if (n < 0) {
            archive_set_error(a, EIO, "the image cannot be read");
            return -1;
        }
        // Meeting the end is no error in itself: the flag matters once a later call fails and
        // Error() is asked why.
        if (n == 0) p.cutShort_ = true;  // asked for more: it ends here
        p.pos_ += static_cast<std::uint64_t>(n);
        p.files_.bytesRead += static_cast<std::uint64_t>(n);
        *out = p.buffer_;
        return n;
    }
    static la_int64_t OnSkip(archive*, void* self, la_int64_t request) {
        auto& p = *static_cast<Pass*>(self);
        const std::uint64_t size = p.files_.bytes->Size();
        // OnSeek may have put pos_ beyond the end; the test keeps the subtraction from wrapping
        // around.
        const std::uint64_t left = p.pos_ < size ? size - p.pos_ : 0;
        const auto n = static_cast<std::uint64_t>(std::max<la_int64_t>(request, 0));
        // A skip stops at the end: at 900 of 1000 bytes, a request for 300 moves 100 and returns
        // 100. libarchive then reads for the rest and meets the end in OnRead.
        const std::uint64_t step = std::min(n, left);
        p.pos_ += step;
        p.cutShort_ = false;
        return static_cast<la_int64_t>(step);
    }
    static la_int64_t OnSeek(archive*, void* self, la_int64_t offset, int whence) {
        auto& p = *static_cast<Pass*>(self);
        const auto size = static_cast<la_int64_t>(p.files_.bytes->Size());
        la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<la_int64_t>(p.pos_) : size;
        // The first test keeps base + offset from overflowing before the second one adds them. A
        // target before the start is refused, one past the end is accepted.
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return ARCHIVE_FATAL;
        p.pos_ = static_cast<std::uint64_t>(base + offset);
        p.cutShort_ = false;  // the end met before a seek says nothing of what follows
        return base + offset;
    }

    const ImageFiles& files_;
    archive* a_;
    bool opened_ = false;
    bool cutShort_ = false;
    std::uint64_t pos_ = 0;
    std::uint8_t buffer_[64 * 1024];
};

std::string EntryPath(archive_entry* e) {
    // The UTF-8 form is null when the name cannot be converted; the stored bytes then stand in.
    // IndexEntries and Read both take names from here, so the comparison of paths in Read is like
    // with like.
    if (const char* p = archive_entry_pathname_utf8(e)) return p;
    if (const char* p = archive_entry_pathname(e)) return p;
    return {};
}

// An empty result means the entry is no hard link, and IndexEntries depends on that to tell a file
// with data of its own.
std::string LinkPath(archive_entry* e) {
    if (const char* p = archive_entry_hardlink_utf8(e)) return p;
    if (const char* p = archive_entry_hardlink(e)) return p;
    return {};
}

PathKind KindOfEntry(archive_entry* e) {
    switch (archive_entry_filetype(e)) {
        case AE_IFREG: return PathKind::File;
        case AE_IFDIR: return PathKind::Folder;
        // Symbolic links and devices end here; they are listed, but Read refuses them.
        default: return PathKind::Other;
    }
}

// Callers go on without an else or a break after it, so it must never return.
[[noreturn]] void CannotRead(const std::string& shown, const std::string& why) {
    throw EReadError(Format(consts::SFReadErrorEx, shown.c_str(), why.c_str()));
}

// Reads the current entry's data: at most limit bytes (more is reported as over), appended to
// out. False with why set when the data cannot be read.
enum class DataResult { Ok, Over, Failed };
DataResult ReadData(Pass& pass, std::uint64_t limit, std::vector<std::uint8_t>& out) {
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const la_ssize_t n = archive_read_data(pass.A(), chunk, sizeof chunk);
        if (n < 0) return DataResult::Failed;
        if (n == 0) return DataResult::Ok;
        // Capping out.size() at limit keeps the subtraction from wrapping. With a limit of 100 and
        // 90 bytes in out, a chunk of 20 exceeds the 10 left: the result is Over and the chunk is
        // not appended.
        if (static_cast<std::uint64_t>(n) > limit - std::min<std::uint64_t>(limit, out.size())) return DataResult::Over;
        out.insert(out.end(), chunk, chunk + n);
    }
}

// A missing name throws EFOpenError, and the failures found here after that throw EReadError. The
// lookup uses inner, while messages use shown, the name the caller knows.
std::vector<std::uint8_t> ImageFiles::Read(std::string_view inner, const std::string& shown,
                                           std::size_t maxBytes) const {
    std::size_t at = index.Find(inner);
    if (at == TitleIndex::kNone) throw EFOpenError(Format(consts::SFOpenErrorEx, shown.c_str(), std::strerror(ENOENT)));
    const TitleIndex::Entry* e = &index.At(at);
    if (e->kind == PathKind::Folder) CannotRead(shown, consts::SIsAFolder);
    if (e->kind != PathKind::File) CannotRead(shown, consts::SNotARegularFile);
    // A hard link has no data of its own, so index, size and ordinal are all taken from its
    // target. The size test comes after this step so that it measures the file really read.
    if (e->linkTo != TitleIndex::kNone) {
        at = e->linkTo;
        e = &index.At(at);
    }
    if (e->size > maxBytes) CannotRead(shown, consts::SFileTooLarge);
    if (held) {
        const auto& bytes = heldBytes[at];
        if (!bytes) CannotRead(shown, consts::SFileTooLarge);  // not held: over the cap
        return *bytes;
    }
    if (e->size == 0) return {};

    // Read again from the start, passing over every header before this entry's (their data is
    // skipped by seeking, not read).
    Pass pass(*this);
    if (!pass.Opened()) CannotRead(shown, pass.Error());
    archive_entry* header = nullptr;
    // Ordinals count every header libarchive gives, just as the loop in IndexEntries does. If one
    // of the loops skipped a header without counting it, reads would land on the wrong entry.
    for (std::size_t ordinal = 0;; ++ordinal) {
        const int rc = archive_read_next_header(pass.A(), &header);
        if (rc == ARCHIVE_EOF) CannotRead(shown, "the image has changed since it was opened");
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) CannotRead(shown, pass.Error());
        if (ordinal == e->ordinal) break;
    }
    // The file on disk may have been rewritten since the open; a different name at the same
    // ordinal shows it.
    if (EntryPath(header) != e->rawPath) CannotRead(shown, "the image has changed since it was opened");
    std::vector<std::uint8_t> out;
    // Memory is bounded here because e->size was checked against maxBytes above.
    out.reserve(static_cast<std::size_t>(e->size));
    switch (ReadData(pass, maxBytes, out)) {
        case DataResult::Ok: break;
        case DataResult::Over: CannotRead(shown, consts::SFileTooLarge);
        case DataResult::Failed: CannotRead(shown, pass.Error());
    }
    // Fewer bytes than the index lists are refused; more are accepted as long as they stay within
    // maxBytes.
    if (out.size() < e->size) CannotRead(shown, "the image is cut short: it ends before the data it lists");
    return out;
}

// A title as a view of one folder of an image: each name gets sub_ put before it and goes to the
// shared ImageFiles. Sources for different folders can therefore share one index and one set of
// held bytes.
class ImageSource final : public TitleSource {
public:
    // The base class is initialised before the members, so files->path and sub are read before
    // they are moved from.
    ImageSource(TitleKind kind, std::shared_ptr<const ImageFiles> files, std::string sub, std::string label)
        : TitleSource(kind, files->path + ":" + sub, std::move(label)),
          files_(std::move(files)),
          sub_(std::move(sub)) {}

    PathKind KindOf(const std::string& name) const override { return files_->KindAt(sub_ + name); }
    std::vector<std::string> List(const std::string& name) const override {
        std::vector<std::string> names;
        const std::size_t at = files_->index.Find(sub_ + name);
        // A missing name and a file both give an empty list, the same as an empty folder.
        if (at == TitleIndex::kNone || files_->index.At(at).kind != PathKind::Folder) return names;
        for (std::size_t c : files_->index.At(at).children) names.push_back(files_->index.At(c).name);
        return names;
    }
    std::vector<std::uint8_t> ReadFile(const std::string& name, std::size_t maxBytes) const override {
        return files_->Read(sub_ + name, Root() + name, maxBytes);
    }
    std::string Resolve(const std::string& name) const override {
        // The prefix is cut off by length, so this needs Resolve to return sub_ with its length
        // unchanged.
        return files_->Resolve(sub_ + name).substr(sub_.size());
    }

    const std::shared_ptr<const ImageFiles>& Files() const { return files_; }

private:
    std::shared_ptr<const ImageFiles> files_;
    std::string sub_;  // the title's folder in the image, ending in '/'; empty for its root
};

// The file's name without its extension (".tar.gz" and ".tgz" count as one).
std::string Stem(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    auto strip = [&name] {
        const std::size_t dot = name.rfind('.');
        // A dot at the very start is no extension, so ".iso" stays whole.
        if (dot != std::string::npos && dot > 0) name.erase(dot);
    };
    // Taken before the first strip, since the ending is tested on the full name. "Game.TAR.GZ"
    // becomes "Game.TAR" and then "Game", while "Game.v2.tgz" becomes "Game.v2".
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    strip();
    if (lower.size() > 7 && lower.compare(lower.size() - 7, 7, ".tar.gz") == 0) strip();
    return name;
}

std::string Extension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // tolower is undefined for negative values, which bytes above 127 would be where char is
    // signed.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // This is the last extension alone: "a.tar.gz" gives ".gz".
    return ext;
}

bool StartsWith(const std::vector<std::uint8_t>& head, std::size_t at, std::string_view magic) {
    // The length is tested first, so a file shorter than the signature is no match and memcmp
    // stays within head.
    return head.size() >= at + magic.size() && std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
}

// What is known of an image while it is being opened. It is moved into OpenCueSheet and handed
// back, so files must be set before that call.
struct Opened {
    std::shared_ptr<ImageFiles> files;
    std::string label;
    TitleKind kind = TitleKind::DiscImage;
    std::string error;
    bool notATitle = false;
};

// The track file a CUE sheet names, looked for beside the sheet (its name matched ignoring case).
Opened OpenCueSheet(const std::string& path, const ByteSource& sheetFile, Opened out) {
    // The caller has already held the size to kMaxCueSheetBytes, so the whole sheet can be taken
    // into memory.
    std::string text(static_cast<std::size_t>(sheetFile.Size()), '\0');
    if (sheetFile.ReadAt(0, text.data(), text.size()) != static_cast<std::ptrdiff_t>(text.size())) {
        out.error = Quoted(path) + ": the CUE sheet cannot be read";
        return out;
    }
    const CueSheet sheet = ParseCueSheet(text);
    if (!sheet.error.empty()) {
        out.error = Quoted(path) + ": not a CUE sheet it can use: " + sheet.error;
        return out;
    }
    // The folder part the sheet wrote is dropped here, and an empty result means no usable name
    // was left.
    const std::string name = CueFileName(sheet.file);
    if (name.empty()) {
        out.error = Quoted(path) + ": its track file " + Quoted(sheet.file) + " is no file name";
        return out;
    }
    const std::string track = ResolveCaseInsensitive(fs::path(path).parent_path().string() + "/" + name);
    auto reader = std::make_unique<sys::FileReader>();
    if (!reader->Open(track)) {
        out.error = Quoted(path) + ": its track file " + Quoted(name) +
                    (reader->NotFound() ? " is missing" : " cannot be read: " + reader->Reason());
        if (reader->Refused() == sys::FileReader::Refusal::Folder ||
            reader->Refused() == sys::FileReader::Refusal::NotRegular)
            out.error = Quoted(path) + ": its track file " + Quoted(name) + " is not a regular file";
        return out;
    }
    auto view = std::make_shared<SectorView>(std::make_shared<FileBytes>(std::move(reader)), sheet.layout);
    // Tested before libarchive sees the track, so the message can name the track's mode and file.
    if (!ReadVolumeInfo(*view).found) {
        out.error = Quoted(path) + ": its data track (" + sheet.layout.Name() + " in " + Quoted(name) +
                    ") holds no ISO 9660 volume";
        return out;
    }
    // Format and kind need no setting: their defaults already say ISO 9660 and disc image.
    out.files->bytes = std::move(view);
    return out;
}

// Lists the image's entries once, holding their bytes where the format cannot seek.
std::string IndexEntries(ImageFiles& files, std::uint64_t declaredBytes) {
    // Returns an empty string on success, else the reason. After a failure the index is only
    // partly filled and must not be used; OpenImageTitle then gives up the whole object. For
    // archives declaredBytes is 0, so cutShort is false.
    Pass pass(files);
    if (!pass.Opened()) return pass.Error();
    const std::uint64_t imageBytes = files.bytes->Size();
    // An image shorter than its volume says: every file must still lie within it.
    const bool cutShort = declaredBytes > imageBytes;
    std::uint64_t unpacked = 0;
    archive_entry* header = nullptr;
    for (std::size_t ordinal = 0;; ++ordinal) {
        const int rc = archive_read_next_header(pass.A(), &header);
        if (rc == ARCHIVE_EOF) break;
        // A warning still leaves a usable header, so the entry is listed like the others.
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return pass.Error();
        if (files.index.Count() > kMaxTitleEntries)
            return "it holds more than " + std::to_string(kMaxTitleEntries) + " entries";
        const std::string name = EntryPath(header);
        const std::string link = LinkPath(header);
        const PathKind kind = KindOfEntry(header);
        // A size that is not set or is negative becomes 0, which keeps the cast to unsigned from
        // making a huge number.
        const std::uint64_t size = archive_entry_size_is_set(header) && archive_entry_size(header) > 0
                                       ? static_cast<std::uint64_t>(archive_entry_size(header))
                                       : 0;
        if (files.format == ArchiveFormat::Iso9660 && kind == PathKind::File && link.empty() && cutShort && size > 0) {
            // The reader stands at the file's data once its header is read.
            const auto offset = static_cast<std::uint64_t>(archive_filter_bytes(pass.A(), 0));
            // The first test keeps the subtraction from wrapping. In an image of 2,048,000 bytes,
            // a file at 2,000,000 with 60,000 bytes has only 48,000 left and is reported.
            if (offset >= imageBytes || size > imageBytes - offset)
                return "the image is cut short: " + Quoted(name) + " lies past its end";
        }
        std::size_t at = TitleIndex::kNone;
        if (const std::string why = files.index.Add(name, kind, size, ordinal, link, &at); !why.empty()) return why;
        // A hard link is not unpacked: Read goes to its target's slot instead.
        if (!files.held || kind != PathKind::File || !link.empty()) continue;
        // Held formats unpack everything they pass: what they may unpack is bounded before it is.
        if (size > kMaxHeldTitleBytes - std::min(unpacked, kMaxHeldTitleBytes))
            return "its files unpack to more than " + std::to_string(kMaxHeldTitleBytes >> 20) + " MiB";
        // The size fits in what was left, so the sum stays within kMaxHeldTitleBytes and cannot
        // overflow. Files too large to hold count too, because the reader must unpack them to
        // reach what follows.
        unpacked += size;
        if (size > kMaxFileBytes) continue;  // passed over; reading it says it is too large
        auto bytes = std::make_shared<std::vector<std::uint8_t>>();
        bytes->reserve(static_cast<std::size_t>(size));
        // The declared size is the limit, so a file cannot grow past the amount just counted for
        // it.
        const DataResult r = ReadData(pass, size, *bytes);
        if (r == DataResult::Failed) return pass.Error();
        if (r == DataResult::Over) return Quoted(name) + " holds more than it declares";
        if (at == TitleIndex::kNone) continue;  // named nothing (the root)
        // The list grows up to the highest index held so far, and the slots in between stay null.
        if (files.heldBytes.size() <= at) files.heldBytes.resize(at + 1);
        files.heldBytes[at] = std::move(bytes);
    }
    files.index.Finish();
    // Sized after Finish, so every index has a slot and Read can use heldBytes[at] without a range
    // test.
    files.heldBytes.resize(files.index.Count());
    return {};
}

}  // namespace

// On success source is set and error is empty; otherwise error says why. titles comes back filled
// in one case, when several folders hold a title and the caller has to name one.
OpenedTitle OpenImageTitle(const std::string& path, const std::string& subfolder) {
    OpenedTitle result;
    Opened o;
    o.files = std::make_shared<ImageFiles>();
    o.files->path = path;
    auto reader = std::make_unique<sys::FileReader>();
    if (!reader->Open(path)) {
        result.error = Quoted(path) + " cannot be opened: " + reader->Reason();
        result.notATitle = reader->Refused() == sys::FileReader::Refusal::NotRegular;
        if (result.notATitle) result.error = Quoted(path) + " is not a folder, disc image or archive";
        return result;
    }
    auto file = std::make_shared<FileBytes>(std::move(reader));
    // The signatures tested below lie within 512 bytes; the furthest, "ustar", ends at byte 262.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), 512)));
    if (file->ReadAt(0, head.data(), head.size()) != static_cast<std::ptrdiff_t>(head.size())) {
        result.error = Quoted(path) + " cannot be read";
        return result;
    }
    const std::string ext = Extension(path);
    // Sector 16 lies at least 32 KiB in (16 x 2048), beyond head, so the file itself is examined.
    // The answer is used once no archive signature has matched.
    const SectorLayout layout = DetectImageLayout(*file);
    std::string sheetText(static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), 4096)), '\0');
    // If this read fails the text stays full of NUL bytes, which LooksLikeCueSheet does not
    // accept.
    file->ReadAt(0, sheetText.data(), sheetText.size());

    std::uint64_t declared = 0;
    // Archives by the signature at their start, before an ISO 9660 volume 32 KiB in.
    if (StartsWith(head, 0, "PK\x03\x04") || StartsWith(head, 0, "PK\x05\x06")) {
        // The second signature is that of a zip with no entries. held stays false because the
        // reader can seek straight to a file.
        o.files->format = ArchiveFormat::Zip;
        o.kind = TitleKind::Archive;
    } else if (StartsWith(head, 0, "7z\xBC\xAF\x27\x1C")) {
        o.files->format = ArchiveFormat::SevenZip;
        o.kind = TitleKind::Archive;
        // Files in a 7z are often packed together in one stream, so reaching one can mean
        // unpacking those before it; they are unpacked once, here.
        o.files->held = true;
    } else if (StartsWith(head, 0, "\x1F\x8B")) {
        o.files->format = ArchiveFormat::Tar;
        // Gzip data is taken to be a packed tar; whether it is one shows when IndexEntries reads
        // the first header.
        o.files->filtered = true;
        o.files->held = true;
        o.kind = TitleKind::Archive;
    } else if (StartsWith(head, 257, "ustar")) {
        // A plain tar is not held: passing over a file is a mere skip, so a later pass reaches any
        // entry cheaply.
        o.files->format = ArchiveFormat::Tar;
        o.kind = TitleKind::Archive;
    } else if (layout.sectors) {
        // libarchive gets the view and not the file, so it sees plain 2048-byte blocks even where
        // the sectors are raw.
        o.files->bytes = std::make_shared<SectorView>(file, layout);
    } else if (ext == ".tar") {  // an old tar has no signature
        o.files->format = ArchiveFormat::Tar;
        o.kind = TitleKind::Archive;
    } else if (file->Size() <= kMaxCueSheetBytes && LooksLikeCueSheet(sheetText)) {
        o = OpenCueSheet(path, *file, std::move(o));
        if (!o.error.empty()) {
            result.error = o.error;
            return result;
        }
    } else {
        // By its name it was meant to be one: say what is missing rather than "not an image".
        static const char* const kImageNames[] = {".iso", ".bin", ".img", ".cue", ".zip", ".7z", ".tgz", ".gz"};
        result.error = Quoted(path) + " is not a folder, disc image or archive";
        // ".tar" is absent because the branch above has taken it. For the listed names notATitle
        // stays false.
        result.notATitle = std::find(std::begin(kImageNames), std::end(kImageNames), ext) == std::end(kImageNames);
        if (!result.notATitle)
            result.error = Quoted(path) +
                           " is not a disc image or archive it can read (no ISO 9660 volume, zip, "
                           "7z or tar archive in it)";
        return result;
    }
    if (o.kind == TitleKind::Archive) {
        o.files->bytes = file;
        o.label = Stem(path);
    } else {
        const VolumeInfo volume = ReadVolumeInfo(*o.files->bytes);
        o.label = volume.label.empty() ? Stem(path) : volume.label;
        // The view's size also counts user data alone, so the two can be compared: 300,000 sectors
        // declare 614,400,000 bytes, whether the file's sectors are raw or not.
        declared = volume.sectors * kUserDataBytes;
    }

    // This writes to the index and the held bytes, so it has to finish before the files are shared
    // as const below.
    const std::string why = IndexEntries(*o.files, declared);
    if (!why.empty()) {
        result.error = Quoted(path) + " cannot be read: " + why;
        return result;
    }

    // The title: at the root, else in the one folder up to three levels down that holds one.
    auto files = std::shared_ptr<const ImageFiles>(o.files);
    auto at = [&](const std::string& sub) { return std::make_shared<ImageSource>(o.kind, files, sub, o.label); };
    if (!subfolder.empty()) {
        const std::size_t f = files->index.Find(subfolder);
        if (f == TitleIndex::kNone || files->index.At(f).kind != PathKind::Folder) {
            result.error = "no folder " + Quoted(subfolder) + " in " + Quoted(path);
            result.notATitle = true;
            return result;
        }
        // The index's own spelling is used, not the caller's. The root has an empty path and gets
        // no '/', which would otherwise begin every name.
        const std::string& stored = files->index.At(f).path;
        result.source = at(stored.empty() ? stored : stored + "/");
        return result;
    }
    auto root = at({});
    if (HoldsTitle(*root)) {
        result.source = root;
        return result;
    }
    // The root itself was tried above. Paths are gathered without a final '/', which is added when
    // a source is made.
    for (std::size_t f : files->index.Folders(3))
        if (HoldsTitle(*root, files->index.At(f).path)) result.titles.push_back(files->index.At(f).path);
    if (result.titles.size() == 1) {
        result.source = at(result.titles.front() + "/");
        // Cleared so that a filled list keeps its one meaning, a choice left to the caller.
        result.titles.clear();
        return result;
    }
    if (result.titles.empty()) {
        result.error = "no title in " + Quoted(path) +
                       ": neither it nor a folder up to three levels down has a data folder \"Data\" with the "
                       "opening picture \"Shell00.GDT\"";
        return result;
    }
    std::string list;
    for (const std::string& t : result.titles) list += (list.empty() ? "" : ", ") + Quoted(t);
    // titles stays filled beside the error, so the caller can offer the same names.
    result.error = Quoted(path) + " holds several titles: " + list + "; name the one to play after it";
    return result;
}

// Counts what libarchive took through OnRead, the indexing pass included; the reads that detect
// the format go round it. A source that is not an image gives 0.
std::uint64_t ImageBytesRead(const TitleSource& source) {
    const auto* image = dynamic_cast<const ImageSource*>(&source);
    return image ? image->Files()->bytesRead.load() : 0;
}

void MountTitle(const std::shared_ptr<TitleSource>& source) {
    // The cast gives null for a null source as well as for one that is no image, and then nothing
    // is mounted.
    const auto* image = dynamic_cast<const ImageSource*>(source.get());
    if (!image) return;
    // The whole image is mounted, not just the title's folder. The ':' matches the root text that
    // ImageSource builds, so a full name made from that root begins with this mount point.
    Mount(image->Files()->path + ":", image->Files());
}

}  // namespace platform
