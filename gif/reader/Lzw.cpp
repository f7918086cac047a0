#include "gif/reader/Lzw.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <vector>

#include "platform/core/System.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// Faults of the code-buffer rules as first written, mended here (the LzwMends tests hold them):
//   1. A code is completed over as many sub-blocks as it takes: 12-bit codes in 1-byte
//      sub-blocks need two refills, and one left stale bits in the code.
//   2. Nothing is read before the start of the data, whatever the first sub-block's length.
//   3. A code cut short by the block terminator ends the data instead of being completed from
//      stale bytes (a pixel the file does not hold).
//   4. A run of clear codes only resets the table, and an end code right after a clear code ends
//      the image: a second clear code was output as a pixel, an end code as another.
//   5. An end code right after the leading clear codes ends the image, every pixel index 0.
// A string chain longer than the table (only corrupt data) stops the image where the end of
// the data would.
namespace gif {

namespace {

constexpr int kTableSize = 4096;
// Byte i is i (mod 256): the literal strings (indices of 256 and above by their low byte), with
// the 16 bytes read past the last of them.
alignas(16) constexpr auto kLiteralBytes = [] {
    std::array<std::uint8_t, kTableSize + 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}();
constexpr std::size_t kProgressPixels = 100000;

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

constexpr std::uint64_t kLenOne = std::uint64_t{1} << 32;
inline std::uint64_t MakeEntry(std::uint32_t pos, std::uint32_t len, std::uint32_t first) {
    return pos | std::uint64_t{len} << 32 | std::uint64_t{first} << 48;
}
inline std::uint32_t EntryPos(std::uint64_t e) { return static_cast<std::uint32_t>(e); }
inline std::size_t EntryLen(std::uint64_t e) { return static_cast<std::size_t>(e >> 32 & 0xFFFF); }
inline std::uint32_t EntryFirst(std::uint64_t e) { return static_cast<std::uint32_t>(e >> 48); }

// Copies a string that ends at or before dst (d = dst - src >= len) or is at most 8 bytes long;
// may write up to 15 bytes past dst + len. Bytes read past the string's end may be ones this
// copy has just stored; they only land past dst + len.
inline void CopyString(std::uint8_t* dst, const std::uint8_t* src, std::size_t len) {
    if (len <= 8) {
        Store64(dst, Load64(src));
        return;
    }
    for (std::size_t i = 0; i < len; i += 16) {
        const std::uint64_t a = Load64(src + i), b = Load64(src + i + 8);
        Store64(dst + i, a);
        Store64(dst + i + 8, b);
    }
}

// A string's first 16 bytes, held in one register where the target has 16-byte ones.
#if defined(__SSE2__) || defined(_M_X64)
struct Bytes16 {
    __m128i v;
    static Bytes16 Load(const std::uint8_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
    void Store(std::uint8_t* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // Bytes from i on (i < 16) replaced by the first: a string of length i made one longer by
    // its own first byte (the first byte is spread from the register, not brought from memory).
    Bytes16 WithFirstFrom(std::size_t i) const {
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepBelow.data() + 16 - i));
        const __m128i first = _mm_shuffle_epi32(_mm_shufflelo_epi16(_mm_unpacklo_epi8(v, v), 0), 0);
        return {_mm_or_si128(_mm_and_si128(v, keep), _mm_andnot_si128(keep, first))};
    }
    // 16 bytes of 0xFF, then 16 of 0: read from 16 - i, the first i bytes are 0xFF.
    static constexpr std::array<std::uint8_t, 32> kKeepBelow = [] {
        std::array<std::uint8_t, 32> a{};
        for (std::size_t k = 0; k < 16; ++k) a[k] = 0xFF;
        return a;
    }();
};
#else
struct Bytes16 {
    std::uint64_t a, b;
    static Bytes16 Load(const std::uint8_t* p) { return {Load64(p), Load64(p + 8)}; }
    void Store(std::uint8_t* p) const {
        Store64(p, a);
        Store64(p + 8, b);
    }
    Bytes16 WithFirstFrom(std::size_t i) const {
        const std::uint64_t fill = (a & 0xFF) * 0x0101010101010101ull;
        if (i < 8) {
            const std::uint64_t keep = (std::uint64_t{1} << 8 * i) - 1;
            return {(a & keep) | (fill & ~keep), fill};
        }
        const std::uint64_t keep = (std::uint64_t{1} << 8 * (i - 8)) - 1;
        return {a, (b & keep) | (fill & ~keep)};
    }
};
#endif

// Tops a bit buffer (nbits bits, fewer than 64, first bit lowest) up to 56 or more bits with
// one wide load, while 8 bytes of the current sub-block remain from p; false when fewer do.
inline bool WideRefill(const std::uint8_t* src, std::size_t& p, std::size_t blockEnd, std::uint64_t& bits,
                       unsigned& nbits, std::uint64_t& loaded) {
    if (blockEnd - p < 8) return false;
    bits |= Load64(src + p) << nbits;
    const unsigned take = (63 - nbits) >> 3;
    p += take;
    loaded += take;
    nbits |= 56;
    return true;
}

// A byte buffer that grows without zero-filling (every byte used is written first) and is
// given back when it grew past what a decoder keeps between images. The first Inline bytes
// live in the decoder itself: a small image allocates nothing.
template <std::size_t Inline>
class ScratchBytes {
public:
    ScratchBytes() {}  // NOLINT: the inline bytes stay unwritten
    ScratchBytes(const ScratchBytes&) = delete;
    ScratchBytes& operator=(const ScratchBytes&) = delete;
    std::uint8_t* data() { return heap_ ? heap_.get() : inline_; }
    std::size_t size() const { return heap_ ? size_ : Inline; }
    // At least count bytes; the former content is lost when it grows. writeAll: the caller is
    // about to write (nearly) all of them, so a new block's pages are made present at once.
    void Reserve(std::size_t count, bool writeAll = false) {
        if (count <= size()) return;
        heap_.reset();
        heap_.reset(new std::uint8_t[count]);
        size_ = count;
        if (writeAll) platform::sys::PrefaultForWriting(heap_.get(), count);
    }
    void Trim(std::size_t keep) {
        if (heap_ && size_ > keep) heap_.reset();
    }

private:
    std::unique_ptr<std::uint8_t[]> heap_;
    std::size_t size_ = 0;
    std::uint8_t inline_[Inline];
};

template <typename T>
void TrimVector(std::vector<T>& v, std::size_t keepBytes) {
    if (v.capacity() * sizeof(T) > keepBytes) std::vector<T>().swap(v);
}

}  // namespace

// Tables and buffers of a decoder, for codes below Capacity. A decoder's own set has room for
// every code; a set for a few codes serves images too small to need more (see SmallImage).
template <int Capacity, std::size_t LinInline, std::size_t MaskInline>
struct DecoderTables {
    static constexpr int kCapacity = Capacity;
    // Room in the decode buffer past the image for a whole string.
    static constexpr std::size_t kSlack = static_cast<std::size_t>(Capacity) + 16;

    // String table. prefix/suffix follow the classic layout (entries below the clear code hold
    // their own index as suffix); len/first/pos describe each defined string and where it was
    // last written in the decode-order output, so strings are copied rather than walked.
    std::uint16_t prefix[Capacity];
    std::uint16_t suffix[Capacity];
    // Per code: decode buffer offset | length << 32 | first index << 48 (one load per code).
    std::uint64_t entry[Capacity];
    std::uint32_t stack[Capacity];
    // prefix/suffix entries at or above this are 0. A new set counts them all as written: the
    // walking decoder, the only reader of undefined entries, clears what it needs.
    int dirtyHigh = Capacity;
    int literalsValid = 0;  // entries below this hold their literal values in all four tables

    std::vector<std::uint32_t> blockData;    // per sub-block: data bytes up to its end
    std::vector<std::uint32_t> blockSource;  // per sub-block: source offset after it
    ScratchBytes<LinInline> lin;             // pixels in decode order, slack
    ScratchBytes<256> rowTail;               // the last rows, padded for the mask's wide reads
    ScratchBytes<MaskInline> maskStream;     // a narrow image's mask bits in pixel order
    std::vector<std::uint32_t> rowOf;        // decode row -> image row
    std::vector<std::uint32_t> wide;         // decode positions whose index was 256 or more

    // Nothing is zeroed here.
    DecoderTables() {}  // NOLINT: user-provided, so the tables stay uninitialised
};

struct LzwDecoder::State : DecoderTables<kTableSize, kTableSize + 16 + 4096, 512> {
    State() {}  // NOLINT: as its base
};

namespace {

// Tables on the stack for an image of at most kSmallPixels pixels whose data has few codes (see
// SmallImage): a reader made for a tiny file then allocates no decoder state at all.
constexpr std::size_t kSmallPixels = 256;
using SmallTables = DecoderTables<128, kSmallPixels + 128 + 16, 64>;

}  // namespace

LzwDecoder::LzwDecoder() = default;
LzwDecoder::~LzwDecoder() = default;

void LzwDecoder::Trim(std::size_t keepBytes) {
    if (!state_) return;
    State& s = *state_;
    s.rowTail.Trim(keepBytes);
    s.maskStream.Trim(keepBytes);
    s.lin.Trim(keepBytes);
    TrimVector(s.blockData, keepBytes);
    TrimVector(s.blockSource, keepBytes);
    TrimVector(s.rowOf, keepBytes);
    TrimVector(s.wide, keepBytes);
}

std::size_t LzwDecoder::KeptBytes() const {
    if (!state_) return 0;
    const State& s = *state_;
    return s.lin.size() + s.rowTail.size() + s.maskStream.size() +
           sizeof(std::uint32_t) *
               (s.blockData.capacity() + s.blockSource.capacity() + s.rowOf.capacity() + s.wide.capacity());
}

std::size_t LzwDecoder::SkipSubBlocks(std::span<const std::uint8_t> source, std::size_t pos) {
    while (pos < source.size()) {
        const std::size_t n = source[pos++];
        if (n == 0) break;
        pos = std::min(source.size(), pos + n);
    }
    return std::min(pos, source.size());
}

namespace {

// One image's decoding run; all per-image state lives here, the tables in S (a DecoderTables).
template <typename S>
class Run {
public:
    Run(S& s, const LzwImage& image, LzwProgress* progress) : s_(s), img_(image), progress_(progress) {}

    LzwResult Go(std::span<const std::uint8_t> source, std::span<std::uint8_t> pixels, std::span<std::uint8_t> mask);

private:
    void ScanChain(std::span<const std::uint8_t> source, std::size_t pos);
    void RefillSlow();
    void InitTable();
    void Decode();
    bool SlowStep(int code);
    void ClippedStep(int code);
    bool FastLoop(std::size_t stopAt);
    void Put(std::uint32_t index) {
        if (n_ >= total_) return;
        out_[n_] = static_cast<std::uint8_t>(index);
        if (index > 0xFF && img_.transparent && (index & 0xFF) == img_.transparentIndex)
            s_.wide.push_back(static_cast<std::uint32_t>(n_));
        ++n_;
    }
    void PutRaw(int code) {
        lastStart_ = n_;
        Put(static_cast<std::uint32_t>(code));
    }
    // Tops the bit buffer up to at least 56 bits, or to what the data has left.
    void Refill() {
        if (WideRefill(src_, p_, blockEnd_, bits_, nbits_, loaded_)) [[likely]]
            return;
        RefillSlow();
    }
    int ReadCode() {
        const unsigned width = static_cast<unsigned>(width_);
        if (nbits_ < width) {
            Refill();
            if (nbits_ < width) return -1;  // an incomplete code ends the data
        }
        const int code = static_cast<int>(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        nbits_ -= width;
        return code;
    }
    void ResetTable() {
        width_ = minSize_ + 1;
        limit_ = 2 * clear_;
        next_ = clear_ + 2;
    }
    void Define(int pre, std::uint32_t suf) {
        s_.prefix[next_] = static_cast<std::uint16_t>(pre);
        s_.suffix[next_] = static_cast<std::uint16_t>(suf);
        ++next_;
        if (next_ > s_.dirtyHigh) s_.dirtyHigh = next_;
        if (next_ >= limit_ && limit_ < kTableSize) {
            limit_ *= 2;
            ++width_;
        }
    }
    void EnterSlow();
    bool Report();
    void Finish(std::span<std::uint8_t> pixels, std::span<std::uint8_t> mask);
    void NarrowMask(std::span<std::uint8_t> mask);
    void RowMask(std::span<std::uint8_t> mask);

    S& s_;
    const LzwImage& img_;
    LzwProgress* progress_;

    std::size_t consumed_ = 0;
    // The data is read where it lies, sub-block by sub-block, through a bit buffer: bits_ holds
    // nbits_ bits not yet read (first bit lowest); p_ is the next byte to load, blockEnd_ the
    // end of its sub-block's data; loaded_ counts the data bytes loaded.
    const std::uint8_t* src_ = nullptr;
    std::size_t srcSize_ = 0, p_ = 0, blockEnd_ = 0;
    std::uint64_t bits_ = 0, loaded_ = 0;
    unsigned nbits_ = 0;
    bool chainEnded_ = false;      // the terminator, or the end of the source, has been reached
    std::uint64_t totalBits_ = 0;  // data bits in the chain (ScanChain)

    int minSize_ = 0, clear_ = 0, end_ = 0, next_ = 0, limit_ = 0, width_ = 0;
    int prev_ = 0;
    std::uint32_t firstIndex_ = 0;
    bool slow_ = false;        // the string-walking decoder is in charge until the next clear
    bool alwaysSlow_ = false;  // wide indices with a mask: copies could not tell them apart
    int pending_ = -1;         // a code FastLoop read and left to Decode
    // Decoding straight into the caller's pixels (rows of the image, in order, without padding),
    // else into lin and copied row by row; room_: bytes out_ can take.
    bool direct_ = false;
    std::size_t room_ = 0;

    std::uint8_t* out_ = nullptr;
    std::size_t n_ = 0, total_ = 0, lastStart_ = 0;

    bool wantProgress_ = false;
    bool stopped_ = false;         // the progress hook asked to stop
    std::size_t progressAt_ = 0;   // decode position whose reaching completes the next report row
    std::size_t progressRow_ = 0;  // its decode row
    unsigned rowMask_ = 0;
};

template <typename S>
void Run<S>::ScanChain(std::span<const std::uint8_t> source, std::size_t pos) {
    // Only the lengths are read here: where the chain ends, and (for progress) where each
    // sub-block's data lies. A sub-block cut short by the end of the source counts only the
    // bytes that are there.
    std::size_t len = 0;
    s_.blockData.clear();
    s_.blockSource.clear();
    while (pos < source.size()) {
        const std::size_t n = source[pos++];
        if (n == 0) break;
        const std::size_t take = std::min(n, source.size() - pos);
        len += take;
        pos += take;
        if (wantProgress_) {
            s_.blockData.push_back(static_cast<std::uint32_t>(len));
            s_.blockSource.push_back(static_cast<std::uint32_t>(pos));
        }
    }
    consumed_ = pos;
    totalBits_ = std::uint64_t{len} * 8;
}

template <typename S>
void Run<S>::RefillSlow() {
    // Byte by byte across the end of a sub-block (or near it).
    while (nbits_ <= 56) {
        if (p_ == blockEnd_) {
            if (chainEnded_ || p_ >= srcSize_ || src_[p_] == 0) {
                chainEnded_ = true;
                return;
            }
            const std::size_t n = src_[p_++];
            blockEnd_ = std::min(srcSize_, p_ + n);
            continue;
        }
        bits_ |= std::uint64_t{src_[p_++]} << nbits_;
        nbits_ += 8;
        ++loaded_;
    }
}

template <typename S>
void Run<S>::InitTable() {
    clear_ = 1 << minSize_;
    end_ = clear_ + 1;
    ResetTable();
    // Literal entries are the same for every code size; only those a smaller one redefined are set.
    for (int i = s_.literalsValid; i < clear_; ++i) {
        s_.prefix[i] = 0;
        s_.suffix[i] = static_cast<std::uint16_t>(i);
        s_.entry[i] = MakeEntry(static_cast<std::uint32_t>(i), 1, static_cast<std::uint32_t>(i));
    }
    // The clear and end codes have strings of length 0: the copying loop stops on them.
    s_.entry[clear_] = s_.entry[end_] = 0;
    if (clear_ > s_.dirtyHigh) s_.dirtyHigh = clear_;
    // Decoding may redefine any entry from the clear code on.
    s_.literalsValid = clear_;
}

template <typename S>
void Run<S>::EnterSlow() {
    // The walking decoder reads undefined entries, which must be 0 as after a reset.
    slow_ = true;
    for (int c : {clear_, end_}) s_.prefix[c] = s_.suffix[c] = 0;
    if (s_.dirtyHigh > next_) {
        std::memset(s_.prefix + next_, 0, sizeof(std::uint16_t) * static_cast<std::size_t>(s_.dirtyHigh - next_));
        std::memset(s_.suffix + next_, 0, sizeof(std::uint16_t) * static_cast<std::size_t>(s_.dirtyHigh - next_));
        s_.dirtyHigh = next_;
    }
}

// Decodes one code the classic way: walks the chain onto the stack, last index first. Returns
// false when the chain is longer than the stack, which only corrupt data gives: decoding ends.
template <typename S>
bool Run<S>::SlowStep(int code) {
    std::uint32_t* stack = s_.stack;
    int sp = 0;
    const int incoming = code;
    if (code >= next_) {
        stack[sp++] = firstIndex_;
        code = prev_;
    }
    while (code >= clear_) {
        if (sp >= S::kCapacity - 1) return false;
        stack[sp++] = s_.suffix[code];
        code = s_.prefix[code];
    }
    firstIndex_ = s_.suffix[code];
    stack[sp++] = firstIndex_;
    if (next_ < kTableSize) Define(prev_, firstIndex_);
    prev_ = incoming;
    lastStart_ = n_;
    while (sp > 0 && n_ < total_) Put(stack[--sp]);
    return true;
}

// What FastLoop does for one code, byte by byte and cut at the end of the image: for strings
// whose wide copies would pass the end of the output.
template <typename S>
void Run<S>::ClippedStep(int code) {
    std::uint64_t* const entry = s_.entry;
    const std::uint64_t prevEntry = entry[prev_];
    const std::uint64_t defined = ((prevEntry >> 32) << 32) + kLenOne + lastStart_;
    const std::uint64_t e = code == next_ ? defined : entry[code];
    const std::size_t start = n_, len = EntryLen(e);
    const std::size_t end = std::min(start + len, total_);
    if (code < clear_) {
        if (start < end) out_[start] = static_cast<std::uint8_t>(code);
    } else {
        // A new code's string is the previous one, which ends where this one starts, so a
        // forward copy also brings its last byte (the first of both).
        const std::uint8_t* src = out_ + EntryPos(e);
        for (std::size_t i = start; i < end; ++i) out_[i] = src[i - start];
    }
    if (next_ < kTableSize) {
        entry[next_] = defined;
        Define(prev_, EntryFirst(e));
    }
    prev_ = code;
    firstIndex_ = EntryFirst(e);
    lastStart_ = start;
    n_ = end;
}

template <typename S>
bool Run<S>::Report() {
    // The position the reading has reached: the sub-block holding the first bit after the code
    // just read (the whole chain once the data is used up).
    std::size_t at = consumed_;
    const std::uint64_t bp = loaded_ * 8 - nbits_;  // bits read
    const std::uint64_t byte = bp >> 3;
    if (bp < totalBits_) {
        auto it = std::upper_bound(s_.blockData.begin(), s_.blockData.end(), static_cast<std::uint32_t>(byte));
        if (it != s_.blockData.end()) at = s_.blockSource[static_cast<std::size_t>(it - s_.blockData.begin())];
    }
    return progress_->Report(at);
}

// The copying decoder for data that follows the rules: state lives in locals for the whole
// run. Stops when n reaches stopAt, at the end of the data (returns false), or at a code it
// leaves to Decode (clear, end, beyond the next code, or a string that would reach past room:
// pending_, already consumed).
template <typename S>
bool Run<S>::FastLoop(std::size_t stopAt) {
    const std::uint8_t* const lits = kLiteralBytes.data();  // literal strings: byte i at offset i
    std::uint8_t* const out = out_;
    const std::size_t room = room_;
    // The three tables through one base: the loop has more values than registers.
    S* const st = &s_;
    const int clear = clear_;
    const std::uint8_t* const source = src_;
    std::uint64_t bits = bits_;
    unsigned nbits = nbits_;
    std::size_t p = p_, blockEnd = blockEnd_;
    std::uint64_t loaded = loaded_;
    int width = width_, next = next_, limit = limit_, prev = prev_;
    std::uint32_t codeMask = (1u << width) - 1;
    std::size_t n = n_, lastStart = lastStart_;
    std::uint64_t prevEntry = st->entry[prev];  // the previous code's string
    // The previous string's first 16 bytes (bytes past its length are of no account): a string
    // one longer is made from them in a register, as reading back bytes stored a moment ago by
    // stores of other sizes stalls the load.
    const std::uint8_t* prevSrc = prev < clear ? lits + prev : out + EntryPos(prevEntry);
    std::uint8_t prevCopy[16] = {};
    if (prev >= clear && EntryPos(prevEntry) + 16 > room) {
        // Its 16 bytes would reach past a direct output's end (after a cut string).
        std::memcpy(prevCopy, prevSrc, std::min<std::size_t>({EntryLen(prevEntry), 16, room - EntryPos(prevEntry)}));
        prevSrc = prevCopy;
    }
    Bytes16 pv = Bytes16::Load(prevSrc);
    bool more = true;
    pending_ = -1;
    // Strings may run past the image into the slack (never past room, with 16 bytes to spare);
    // n is clipped after the loop.
    while (n < stopAt) {
        if (nbits < static_cast<unsigned>(width)) [[unlikely]] {
            if (!WideRefill(source, p, blockEnd, bits, nbits, loaded)) [[unlikely]] {
                bits_ = bits;
                nbits_ = nbits;
                p_ = p;
                loaded_ = loaded;
                RefillSlow();
                bits = bits_;
                nbits = nbits_;
                p = p_;
                blockEnd = blockEnd_;
                loaded = loaded_;
                if (nbits < static_cast<unsigned>(width)) {
                    more = false;
                    break;
                }
            }
        }
        const int code = static_cast<int>(bits & codeMask);
        bits >>= width;
        nbits -= static_cast<unsigned>(width);
        const std::size_t start = n;
        // The entry a new code defines: the previous string, one longer, written at lastStart.
        const std::uint64_t defined = ((prevEntry >> 32) << 32) + kLenOne + lastStart;
        std::uint64_t e;
        if (code < next) [[likely]] {
            e = st->entry[code];
            const std::size_t len = EntryLen(e);
            if (start + len + 16 > room) [[unlikely]] {
                pending_ = code;
                break;
            }
            // Literals are not in the output: they have their own strings.
            const std::uint8_t* src = code < clear ? lits + code : out + EntryPos(e);
            pv = Bytes16::Load(src);
            pv.Store(out + start);
            if (len - 1 >= 16) [[unlikely]] {
                // The clear and end codes have strings of length 0.
                if (len == 0) {
                    pending_ = code;
                    break;
                }
                CopyString(out + start + 16, src + 16, len - 16);
            }
        } else if (code == next) {
            // The code being defined: the previous string and its own first index.
            e = defined;
            const std::size_t Lp = EntryLen(prevEntry);
            if (start + Lp + 1 + 16 > room) [[unlikely]] {
                pending_ = code;
                break;
            }
            if (Lp < 16) {
                pv = pv.WithFirstFrom(Lp);
                pv.Store(out + start);
            } else {
                // Its first 16 bytes, those in pv, are the previous string's.
                CopyString(out + start, out + EntryPos(prevEntry), Lp);
                out[start + Lp] = static_cast<std::uint8_t>(EntryFirst(prevEntry));
            }
        } else {
            pending_ = code;
            break;
        }
        if (next < kTableSize) [[likely]] {
            st->entry[next] = defined;
            st->prefix[next] = static_cast<std::uint16_t>(prev);
            st->suffix[next] = static_cast<std::uint16_t>(EntryFirst(e));
            ++next;
            // At 4096 the width stays: the table is full.
            if (next >= limit) [[unlikely]] {
                if (limit < kTableSize) {
                    limit *= 2;
                    ++width;
                    codeMask = (1u << width) - 1;
                }
            }
        }
        n = start + EntryLen(e);
        prev = code;
        prevEntry = e;
        lastStart = start;
    }
    bits_ = bits;
    nbits_ = nbits;
    p_ = p;
    loaded_ = loaded;
    width_ = width;
    next_ = next;
    limit_ = limit;
    prev_ = prev;
    firstIndex_ = EntryFirst(s_.entry[prev]);
    n_ = std::min(n, total_);
    lastStart_ = lastStart;
    if (next > s_.dirtyHigh) s_.dirtyHigh = next;
    return more;
}

template <typename S>
void Run<S>::Decode() {
    const std::size_t W = static_cast<std::size_t>(img_.width);
    int code;
    do code = ReadCode();
    while (code == clear_);
    // An end code there ends the image before its first pixel, as it does after a clear code
    // in mid-stream.
    if (code < 0 || code == end_) return;
    // The first code is the first pixel as it stands; a code that is no literal there leaves
    // strings the copying decoder cannot describe.
    PutRaw(code);
    firstIndex_ = static_cast<std::uint32_t>(code);
    prev_ = code;
    slow_ = false;
    if (code >= clear_ || alwaysSlow_) EnterSlow();

    for (;;) {
        const std::size_t stopAt = wantProgress_ ? std::min(total_, progressAt_) : total_;
        while (n_ < stopAt) {
            // Within 17 bytes of room's end the copying loop would stop at once on every code:
            // the rest of the image is read here (and cut by ClippedStep).
            if (!slow_ && n_ + 17 <= room_) {
                if (!FastLoop(stopAt)) return;
                if (pending_ < 0) break;  // reached stopAt
                code = pending_;
            } else {
                code = ReadCode();
                if (code < 0) return;
            }
            if (code == clear_) {
                // A run of clear codes only resets; an end code after it ends the image.
                do {
                    ResetTable();
                    code = ReadCode();
                } while (code == clear_);
                if (code < 0 || code == end_) return;
                PutRaw(code);
                firstIndex_ = static_cast<std::uint32_t>(code);
                prev_ = code;
                slow_ = false;
                if (code >= clear_ || alwaysSlow_) EnterSlow();
                continue;
            }
            if (code == end_) return;
            // A string near the end of a direct output is cut there; beyond the next code
            // (corrupt data), the walking decoder takes over.
            if (!slow_ && code <= next_) {
                ClippedStep(code);
                continue;
            }
            if (!slow_) EnterSlow();
            if (!SlowStep(code)) return;
        }
        if (n_ >= total_ && !(wantProgress_ && progressAt_ <= n_)) return;
        // Reports for every report row completed by the last string.
        while (wantProgress_ && progressAt_ <= n_) {
            if (!Report()) {
                stopped_ = true;
                return;
            }
            progressRow_ += 1;
            while (progressRow_ < static_cast<std::size_t>(img_.height) && (s_.rowOf[progressRow_] & rowMask_) != 0)
                ++progressRow_;
            if (progressRow_ >= static_cast<std::size_t>(img_.height))
                wantProgress_ = false;
            else
                progressAt_ = (progressRow_ + 1) * W;
        }
        if (n_ >= total_) return;
    }
}

// Copies one row of W pixels. Short rows are copied inline, as a call costs more than the copy;
// may read up to 15 bytes past the row (the decode buffer has slack) but writes exactly W bytes.
inline void CopyRow(std::uint8_t* dst, const std::uint8_t* src, std::size_t W) {
    if (W < 16 || W > 32) {
        std::memcpy(dst, src, W);
        return;
    }
    Store64(dst, Load64(src));
    Store64(dst + 8, Load64(src + 8));
    // The last 16 bytes, overlapping what is already written.
    Store64(dst + W - 16, Load64(src + W - 16));
    Store64(dst + W - 8, Load64(src + W - 8));
}

// Mask bits for 16 pixels, one per pixel in pixel order (bit j = pixel j).
#if defined(__SSE2__) || defined(_M_X64)
using MaskKey = __m128i;
inline MaskKey MakeMaskKey(std::uint8_t index) { return _mm_set1_epi8(static_cast<char>(index)); }
inline std::uint32_t MaskBits16(const std::uint8_t* p, MaskKey ti) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, ti)));
}
#else
using MaskKey = std::uint8_t;
inline MaskKey MakeMaskKey(std::uint8_t index) { return index; }
inline std::uint32_t MaskBits16(const std::uint8_t* p, MaskKey ti) {
    std::uint32_t bits = 0;
    for (unsigned j = 0; j < 16; ++j) bits |= static_cast<std::uint32_t>(p[j] == ti) << j;
    return bits;
}
#endif

// Reverses the bits of each byte: pixel order to most significant bit first.
inline std::uint64_t ReverseBitsInBytes(std::uint64_t x) {
    x = (x >> 1 & 0x5555555555555555u) | (x & 0x5555555555555555u) << 1;
    x = (x >> 2 & 0x3333333333333333u) | (x & 0x3333333333333333u) << 2;
    return (x >> 4 & 0x0F0F0F0F0F0F0F0Fu) | (x & 0x0F0F0F0F0F0F0F0Fu) << 4;
}

// Widest rows NarrowMask takes: a row's bits at any bit offset are within one 64-bit read.
constexpr std::size_t kNarrowMaskWidth = 56;

// The mask of an image of narrow rows, from one pass over all its pixels in decode order (sprites
// are narrow: a pass per row would cost more than the row).
template <typename S>
void Run<S>::NarrowMask(std::span<std::uint8_t> mask) {
    // Members are read into locals once: the byte stores below may alias them.
    const std::size_t W = static_cast<std::size_t>(img_.width);
    const std::size_t H = static_cast<std::size_t>(img_.height);
    const std::size_t mstride = LzwDecoder::MaskStride(img_.width);  // 4 or 8
    const MaskKey ti = MakeMaskKey(img_.transparentIndex);
    const bool interlaced = img_.interlaced;
    const std::uint32_t* const rowOf = s_.rowOf.data();
    const std::uint8_t* const out = out_;
    const std::size_t room = room_;
    // Bit i of the stream: pixel i (decode order) is transparent. Only placed pixels count.
    const std::size_t placed = std::min(n_, total_);
    const std::size_t chunks = (placed + 15) / 16;
    const std::size_t streamBytes = 2 * ((total_ + 15) / 16) + 8;  // 8 for the last row's wide read
    s_.maskStream.Reserve(streamBytes);
    std::uint8_t* const stream = s_.maskStream.data();
    // Whole chunks of placed pixels lie within the output.
    const std::size_t whole = placed / 16;
    std::size_t c = 0;
    for (; c < whole; ++c) {
        const auto bits = static_cast<std::uint16_t>(MaskBits16(out + c * 16, ti));
        std::memcpy(stream + 2 * c, &bits, 2);
    }
    // The rest, fewer than 16 placed pixels: their bits only.
    if (c < chunks) {
        const std::size_t at = c * 16;
        std::uint32_t bits;
        if (at + 16 <= room) {
            bits = MaskBits16(out + at, ti);
        } else {
            // A read of 16 would pass the end of a direct output.
            std::uint8_t last[16] = {};
            std::memcpy(last, out + at, placed - at);
            bits = MaskBits16(last, ti);
        }
        const auto low = static_cast<std::uint16_t>(bits & ((1u << (placed - at)) - 1));
        std::memcpy(stream + 2 * c, &low, 2);
    }
    std::memset(stream + 2 * chunks, 0, streamBytes - 2 * chunks);
    const std::uint64_t rowBits = (std::uint64_t{1} << W) - 1;
    // Rows of whole bytes start on a byte of the stream: its bytes are turned most significant
    // bit first once, eight at a time, rather than row by row.
    const bool wholeBytes = W % 8 == 0;
    if (wholeBytes)
        for (std::size_t i = 0; i < 2 * chunks; i += 8) Store64(stream + i, ReverseBitsInBytes(Load64(stream + i)));
    std::uint8_t* const maskBase = mask.data();
    for (std::size_t k = 0; k < H; ++k) {
        const std::size_t r = interlaced ? rowOf[k] : k;
        const std::size_t at = k * W;
        const std::uint64_t bits = Load64(stream + at / 8) >> (at % 8) & rowBits;
        const std::uint64_t row = wholeBytes ? bits : ReverseBitsInBytes(bits);
        std::uint8_t* dst = maskBase + r * mstride;
        if (mstride == 4) {
            const std::uint32_t lo = static_cast<std::uint32_t>(row);
            std::memcpy(dst, &lo, 4);
        } else {
            std::memcpy(dst, &row, 8);
        }
    }
}

// The mask row by row, 32 pixels per step.
template <typename S>
void Run<S>::RowMask(std::span<std::uint8_t> mask) {
    const std::size_t W = static_cast<std::size_t>(img_.width);
    const std::size_t H = static_cast<std::size_t>(img_.height);
    const std::size_t mstride = LzwDecoder::MaskStride(img_.width);  // 4 bytes per 32 pixels
    const MaskKey ti = MakeMaskKey(img_.transparentIndex);
    const bool interlaced = img_.interlaced;
    for (std::size_t k = 0; k < H; ++k) {
        const std::size_t r = interlaced ? s_.rowOf[k] : k;
        std::uint8_t* dst = mask.data() + r * mstride;
        const std::uint8_t* src = out_ + k * W;
        if (k * W + mstride * 8 > room_) {
            // The reads below go up to 31 bytes past the row: past the end of a direct output.
            s_.rowTail.Reserve(mstride * 8);
            std::memcpy(s_.rowTail.data(), src, W);
            std::memset(s_.rowTail.data() + W, 0, mstride * 8 - W);
            src = s_.rowTail.data();
        }
        // Only pixels that were placed get mask bits; bytes read past them belong to the next
        // row or the slack.
        std::size_t placed = n_ > k * W ? std::min(W, n_ - k * W) : 0;
        for (std::size_t x = 0; x < mstride * 8; x += 32) {
            std::uint32_t bits = MaskBits16(src + x, ti) | MaskBits16(src + x + 16, ti) << 16;
            if (placed < 32) bits &= (std::uint32_t{1} << placed) - 1;
            placed = placed > 32 ? placed - 32 : 0;
            const std::uint32_t out = static_cast<std::uint32_t>(ReverseBitsInBytes(bits));
            for (int j = 0; j < 4; ++j)
                dst[x / 8 + static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(out >> 8 * j);
        }
    }
}

template <typename S>
void Run<S>::Finish(std::span<std::uint8_t> pixels, std::span<std::uint8_t> mask) {
    const std::size_t W = static_cast<std::size_t>(img_.width);
    const std::size_t H = static_cast<std::size_t>(img_.height);
    const std::size_t stride = LzwDecoder::PixelStride(img_.width);
    if (n_ < total_) std::memset(out_ + n_, 0, total_ - n_);
    const bool interlaced = img_.interlaced;
    if (!direct_) {
        std::memset(out_ + total_, 0, 32);
        for (std::size_t k = 0; k < H; ++k) {
            const std::size_t r = interlaced ? s_.rowOf[k] : k;
            std::uint8_t* dst = pixels.data() + r * stride;
            CopyRow(dst, out_ + k * W, W);
            for (std::size_t x = W; x < stride; ++x) dst[x] = 0;
        }
    }
    if (!img_.transparent) return;
    const std::size_t mstride = LzwDecoder::MaskStride(img_.width);  // 4 bytes per 32 pixels
    if (W <= kNarrowMaskWidth)
        NarrowMask(mask);
    else
        RowMask(mask);
    // Indices of 256 and above were stored by their low byte, but the mask compares the whole index.
    for (std::uint32_t at : s_.wide) {
        const std::size_t k = at / W, x = at % W;
        const std::size_t r = interlaced ? s_.rowOf[k] : k;
        mask[r * mstride + x / 8] &= static_cast<std::uint8_t>(~(0x80u >> (x % 8)));
    }
}

template <typename S>
LzwResult Run<S>::Go(std::span<const std::uint8_t> source, std::span<std::uint8_t> pixels,
                     std::span<std::uint8_t> mask) {
    const std::size_t W = static_cast<std::size_t>(img_.width);
    const std::size_t H = static_cast<std::size_t>(img_.height);
    total_ = W * H;
    LzwResult result;
    // Rows without padding, in decode order, are the image as the decoder writes it.
    direct_ = !img_.interlaced && W % 4 == 0;
    if (direct_) {
        out_ = pixels.data();
        room_ = pixels.size();
    } else {
        s_.lin.Reserve(total_ + S::kSlack, true);
        out_ = s_.lin.data();
        room_ = total_ + S::kSlack;
    }
    s_.wide.clear();
    if (img_.interlaced || progress_) {
        s_.rowOf.resize(H);
        std::size_t k = 0;
        if (img_.interlaced) {
            // Passes start at rows 0, 4, 2, 1 and step 8, 8, 4, 2.
            static constexpr std::size_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (std::size_t r = kStart[p]; r < H; r += kStep[p]) s_.rowOf[k++] = static_cast<std::uint32_t>(r);
        } else {
            for (; k < H; ++k) s_.rowOf[k] = static_cast<std::uint32_t>(k);
        }
    }

    if (source.empty()) {
        Finish(pixels, mask);
        return result;
    }
    minSize_ = source[0];
    if (minSize_ > LzwDecoder::kMaxMinCodeSize) {
        result.refused = true;
        result.consumed = 1;
        Finish(pixels, mask);
        return result;
    }
    wantProgress_ = progress_ != nullptr && total_ > kProgressPixels;
    rowMask_ = W <= 320 ? 63u : 31u;
    progressRow_ = 0;
    progressAt_ = W;  // decode row 0 is image row 0 in every layout
    ScanChain(source, 1);
    result.consumed = consumed_;
    src_ = source.data();
    srcSize_ = source.size();
    p_ = blockEnd_ = 1;  // the first length byte comes first
    InitTable();
    // With indices of 256 and above and a mask, only the walking decoder keeps whole indices.
    alwaysSlow_ = minSize_ > 8 && img_.transparent;
    Decode();
    result.stopped = stopped_;
    Finish(pixels, mask);
    return result;
}

}  // namespace

namespace {

// Whether an image may be decoded with SmallTables: small, not interlaced, and with data too short
// for the next code to be defined to pass a quarter of their capacity (each code takes at least
// minSize + 1 bits and defines at most one entry). Codes then stay below half the capacity (the
// code width follows the next code), and so do the walking decoder's chains unless they are
// cycles, which end decoding with any capacity: decoding goes exactly as with the full tables.
// Only lengths are read, up to that bound.
bool SmallImage(std::span<const std::uint8_t> source, const LzwImage& image) {
    if (image.interlaced ||
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) > kSmallPixels ||
        source.empty() || source[0] > LzwDecoder::kMaxMinCodeSize)
        return false;
    const int minSize = source[0];
    const int codes = SmallTables::kCapacity / 4 - ((1 << minSize) + 2);
    if (codes < 0) return false;
    const std::size_t maxBytes = static_cast<std::size_t>(codes) * static_cast<std::size_t>(minSize + 1) / 8;
    std::size_t bytes = 0, pos = 1;
    while (pos < source.size()) {
        const std::size_t n = source[pos++];
        if (n == 0) break;
        bytes += std::min(n, source.size() - pos);
        if (bytes > maxBytes) return false;
        pos += n;
    }
    return true;
}

}  // namespace

LzwResult LzwDecoder::Decode(std::span<const std::uint8_t> source, const LzwImage& image,
                             std::span<std::uint8_t> pixels, std::span<std::uint8_t> mask, LzwProgress* progress) {
    assert(image.width > 0 && image.height > 0);
    assert(pixels.size() == PixelStride(image.width) * static_cast<std::size_t>(image.height));
    assert(mask.size() == (image.transparent ? MaskStride(image.width) * static_cast<std::size_t>(image.height) : 0));
    if (SmallImage(source, image)) {
        SmallTables tables;
        return Run<SmallTables>(tables, image, progress).Go(source, pixels, mask);
    }
    // The full tables are made at the first image that needs them, then kept.
    if (!state_) state_ = std::make_unique<State>();
    return Run<State>(*state_, image, progress).Go(source, pixels, mask);
}

}  // namespace gif
