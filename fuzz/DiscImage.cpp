// libFuzzer target: the project's own side of reading a title from an image. The first byte
// picks what the rest is:
//   0: a CUE sheet's text: ParseCueSheet gives a layout that keeps its own rules, or an error;
//   1: an image file: DetectImageLayout and ReadVolumeInfo on it, and SectorView over it (the
//      detected layout and one taken from the next bytes), whose every read must equal the user
//      data worked out byte by byte;
//   2: lines "F name" / "D name" listed into a TitleIndex: every name added must be found again
//      again, in other case to an entry named alike, and Resolve must lead where Find does.
// A difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/DiscImage.h"
#include "platform/services/TitleIndex.h"

using namespace platform;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CueText(std::string_view text) {
    const CueSheet s = ParseCueSheet(text);
    (void)LooksLikeCueSheet(text);
    if (!s.error.empty()) {
        if (!s.file.empty()) Fail("an error with a file");
        return;
    }
    if (s.file.empty()) Fail("no file and no error");
    const SectorLayout& l = s.layout;
    if (l.sectorBytes != 2048 && l.sectorBytes != 2336 && l.sectorBytes != 2352) Fail("a sector size of no mode");
    if (l.dataOffset + 2048 > l.sectorBytes) Fail("data past the sector");
    if (s.end != 0 && l.sectors != 0 && l.start + l.sectors * l.sectorBytes > s.end)
        Fail("the track runs past the next");
    const std::string name = CueFileName(s.file);
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") Fail("a track file elsewhere");
}

// The user data byte at logical offset, worked out from the layout alone; -1 past the data.
int Expected(std::string_view file, const SectorLayout& l, std::uint64_t sectors, std::uint64_t logical) {
    const std::uint64_t sector = logical / 2048;
    if (sector >= sectors) return -1;
    const std::uint64_t at = l.start + sector * l.sectorBytes + l.dataOffset + logical % 2048;
    return at < file.size() ? static_cast<std::uint8_t>(file[at]) : -1;
}

void CheckView(std::string_view file, const SectorLayout& layout, std::uint64_t seed) {
    auto bytes = std::make_shared<MemoryBytes>(file);
    const SectorView view(bytes, layout);
    const std::uint64_t size = view.Size();
    if (size % 2048 != 0) Fail("a view of part of a sector");
    const SectorLayout& l = view.Layout();
    if (size && (l.dataOffset + 2048 > l.sectorBytes || l.start + l.sectors * l.sectorBytes > file.size()))
        Fail("a view past its file");
    std::vector<std::uint8_t> out(5000);
    for (int i = 0; i < 4; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        const std::uint64_t at = size ? (seed >> 20) % (size + 100) : seed >> 60;
        const std::size_t want = static_cast<std::size_t>(seed >> 8) % out.size();
        const std::ptrdiff_t got = view.ReadAt(at, out.data(), want);
        if (got < 0 || static_cast<std::size_t>(got) > want) Fail("a read of the wrong size");
        const std::uint64_t left = at < size ? size - at : 0;
        if (static_cast<std::uint64_t>(got) != std::min<std::uint64_t>(want, left))
            Fail("a short read inside the view");
        for (std::ptrdiff_t k = 0; k < got; ++k)
            if (Expected(file, l, l.sectors, at + static_cast<std::uint64_t>(k)) != out[static_cast<std::size_t>(k)])
                Fail("a byte that is not the sector's data");
    }
    (void)ReadVolumeInfo(view);
}

void ImageFile(std::string_view data) {
    if (data.size() < 8) return;
    const std::uint64_t seed = static_cast<std::uint8_t>(data[0]) | std::uint64_t{static_cast<std::uint8_t>(data[1])}
                                                                        << 8;
    SectorLayout chosen;
    chosen.start = static_cast<std::uint8_t>(data[2]) * 16u;
    const std::uint32_t sizes[] = {2048, 2336, 2352, 2448, 1000};
    chosen.sectorBytes = sizes[static_cast<std::uint8_t>(data[3]) % 5];
    chosen.dataOffset = static_cast<std::uint8_t>(data[4]) % 32;
    chosen.sectors = static_cast<std::uint8_t>(data[5]) == 255 ? UINT64_MAX : static_cast<std::uint8_t>(data[5]);
    const std::string_view file = data.substr(6);
    const SectorLayout detected = DetectImageLayout(MemoryBytes(file));
    if (detected.sectors) CheckView(file, detected, seed);
    CheckView(file, chosen, seed + 1);
}

std::string SwapCase(std::string s) {
    for (char& c : s)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
    return s;
}

void Listing(std::string_view text) {
    TitleIndex index;
    std::vector<std::string> added;
    std::size_t ordinal = 0;
    for (std::size_t pos = 0; pos < text.size() && ordinal < 2000;) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (line.size() < 2) continue;
        const PathKind kind = line[0] == 'D' ? PathKind::Folder : line[0] == 'L' ? PathKind::Other : PathKind::File;
        std::size_t at = TitleIndex::kNone;
        const std::string why = index.Add(line.substr(2), kind, line.size(), ordinal++, {}, &at);
        if (why.empty() && at != TitleIndex::kNone) added.emplace_back(line.substr(2));
    }
    index.Finish();
    for (const std::string& name : added) {
        const std::size_t at = index.Find(name);
        if (at == TitleIndex::kNone) Fail("an added name is not found");
        // In other case the name may stop at an entry spelled exactly so (a file where the name
        // has a folder); where it leads to something, that is named alike.
        const std::size_t other = index.Find(SwapCase(name));
        if (other != TitleIndex::kNone && MediaKey(index.At(other).name) != MediaKey(index.At(at).name))
            Fail("the name in other case finds another name");
        if (index.Find(index.Resolve(name)) != at) Fail("Resolve leads elsewhere");
        (void)index.Find(name + ";1");
        (void)index.Resolve(SwapCase(name) + "/x/../y");
    }
    (void)index.Folders(3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: CueText(rest); break;
        case 1: ImageFile(rest); break;
        default: Listing(rest); break;
    }
    return 0;
}
