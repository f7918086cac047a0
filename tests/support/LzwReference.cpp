/*
 * Turns LZW-coded GIF data into rows of pixel indices and a transparency mask: sub-blocks refill a
 * small byte buffer, codes are cut from it bit by bit, and each code's chain is unwound onto a
 * stack that yields one index per call. ReferenceDecode prepares the decoder state by hand (code
 * size, tables, first sub-block, first code), and NextIndex depends on all of it. Results below
 * zero travel the same path as indices, -1 when the data ends or is given up and -2 for the end
 * code, and stop the pixel loop.
 */
#include "support/LzwReference.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

namespace {

class Ref {
public:
    Ref(std::span<const std::uint8_t> src, const gif::LzwImage& img, bool mended)
        : src_(src), img_(img), mended_(mended) {}

    std::span<const std::uint8_t> src_;
    const gif::LzwImage& img_;
    bool mended_;
    std::size_t pos_ = 0;

    // Two bytes carried over from the previous fill, plus the 255 that a sub-block can hold.
    std::uint8_t buf_[257] = {};
    long bitPos_ = 0, validBytes_ = 0, validBits_ = 0;
    bool exhausted_ = false, termSeen_ = false, finished_ = false, stopped_ = false;
    int lastLength_ = 0;
    int minSize_ = 0, width_ = 0, clear_ = 0, end_ = 0, next_ = 0, limit_ = 0;
    std::uint16_t prefix_[4096] = {}, suffix_[4096] = {};
    std::vector<std::uint32_t> stack_;
    std::uint32_t firstIndex_ = 0;
    int prev_ = 0;

    std::uint8_t Byte(long i) const { return i >= 0 && i < 257 ? buf_[i] : 0; }

    // The end of the source counts as a terminator. A length byte of 5 with 3 bytes left copies 3
    // and still returns true.
    bool ReadSubBlock(std::uint8_t* target) {
        int n = 0;
        if (pos_ < src_.size()) n = src_[pos_++];
        if (n == 0) {
            termSeen_ = true;
            lastLength_ = 0;
            return false;
        }
        termSeen_ = false;
        const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), src_.size() - pos_);
        std::memcpy(target, src_.data() + pos_, take);
        pos_ += take;
        lastLength_ = static_cast<int>(take);
        return true;
    }

    void SkipToTerminator() {
        std::uint8_t scratch[255];
        while (ReadSubBlock(scratch)) {}
    }

    int ReadCode() {
        if (stopped_) return -1;
        // A code that would end exactly on the last valid bit also triggers the refill.
        if (bitPos_ + width_ >= validBits_) {
            if (exhausted_) return -1;
            // Two carried bytes are enough, as a code has at most 12 bits. A one-byte sub-block
            // adds only 8 bits, so the mended loop may need several rounds.
            do {
                const std::uint8_t a = Byte(validBytes_ - 2), b = Byte(validBytes_ - 1);
                buf_[0] = a;
                buf_[1] = b;
                exhausted_ = !ReadSubBlock(buf_ + 2);
                validBytes_ = lastLength_ + 2;
                // With 40 valid bits and position 33 this gives 33 - 40 + 16 = 9: still bit 1 of
                // the old last byte, now buf_[1].
                bitPos_ = bitPos_ - validBits_ + 16;
                validBits_ = 8 * validBytes_;
            } while (mended_ && bitPos_ + width_ > validBits_ && !exhausted_);
        }
        if (mended_ && bitPos_ + width_ > validBits_) return -1;
        int code = 0;
        for (int k = 0; k < width_; ++k) {
            const long p = bitPos_ + k;
            if (Byte(p / 8) >> (p % 8) & 1) code |= 1 << k;
        }
        bitPos_ += width_;
        return code;
    }

    // For minSize_ 2 the clear code is 4, the end code 5, the first free entry 6 and the width 3
    // bits. Zeroed links let a walk from an unassigned entry end at root 0.
    void ResetTable() {
        std::memset(prefix_, 0, sizeof prefix_);
        std::memset(suffix_, 0, sizeof suffix_);
        for (int i = 0; i < clear_; ++i) suffix_[i] = static_cast<std::uint16_t>(i);
        stack_.clear();
        width_ = minSize_ + 1;
        limit_ = 2 * clear_;
        next_ = clear_ + 2;
    }

    int EndCode() {
        // Once the terminator has been read, another skip would swallow bytes that follow the
        // image data.
        if (!termSeen_) SkipToTerminator();
        finished_ = true;
        return -2;
    }

    int NextIndex() {
        if (!stack_.empty()) {
            const int v = static_cast<int>(stack_.back());
            stack_.pop_back();
            return v;
        }
        if (finished_) return -2;
        int code = ReadCode();
        if (code < 0) return code;
        if (code == clear_) {
            ResetTable();
            code = ReadCode();
            if (mended_) {
                while (code == clear_) {
                    ResetTable();
                    code = ReadCode();
                }
                if (code == end_) return EndCode();
            }
            firstIndex_ = static_cast<std::uint32_t>(code);
            prev_ = code;
            return code;
        }
        if (code == end_) return EndCode();
        const int incoming = code;
        // The code is not in the table yet, so it stands for the previous string plus that
        // string's first index, pushed first because it comes out last. With minSize_ 2, code 1
        // and then code 6 give 1, 1 for the second code, and entry 6 is stored as prefix 1, suffix
        // 1.
        if (code >= next_) {
            stack_.push_back(firstIndex_);
            code = prev_;
        }
        while (code >= clear_) {
            if (stack_.size() >= 4095) {
                // A chain longer than the stack: only corrupt data; decoding stops there.
                stack_.clear();
                stopped_ = true;
                if (!exhausted_ && !termSeen_) SkipToTerminator();
                return -1;
            }
            stack_.push_back(suffix_[code]);
            code = prefix_[code];
        }
        firstIndex_ = suffix_[code];
        stack_.push_back(firstIndex_);
        if (next_ < 4096) {
            suffix_[next_] = static_cast<std::uint16_t>(firstIndex_);
            prefix_[next_] = static_cast<std::uint16_t>(prev_);
            ++next_;
            // The width grows as soon as the next free entry no longer fits: at 8 it goes from 3
            // to 4 bits. It stops at 12, where a full table is used on unchanged.
            if (next_ >= limit_ && limit_ < 4096) {
                limit_ *= 2;
                ++width_;
            }
        }
        prev_ = incoming;
        const int v = static_cast<int>(stack_.back());
        stack_.pop_back();
        return v;
    }
};

}  // namespace

LzwReferenceResult ReferenceDecode(std::span<const std::uint8_t> source, const gif::LzwImage& img, bool wantProgress,
                                   bool mended) {
    LzwReferenceResult out;
    const std::size_t W = static_cast<std::size_t>(img.width), H = static_cast<std::size_t>(img.height);
    const std::size_t stride = gif::LzwDecoder::PixelStride(img.width);
    const std::size_t mstride = gif::LzwDecoder::MaskStride(img.width);
    out.pixels.assign(stride * H, 0);
    if (img.transparent) out.mask.assign(mstride * H, 0);
    if (source.empty()) return out;
    Ref r(source, img, mended);
    r.minSize_ = source[0];
    r.pos_ = 1;
    // A size of 12 would put the clear code at 4096, past the end of the tables. The pixels stay
    // zero and only the size byte counts as consumed.
    if (r.minSize_ > 11) {
        out.consumed = 1;
        return out;
    }
    r.clear_ = 1 << r.minSize_;
    r.end_ = r.clear_ + 1;
    r.ResetTable();
    r.exhausted_ = !r.ReadSubBlock(r.buf_);
    r.validBytes_ = r.lastLength_;
    r.validBits_ = 8 * r.validBytes_;
    r.bitPos_ = 0;
    const bool progress = wantProgress && W * H > 100000;
    const std::size_t rowMask = W <= 320 ? 63 : 31;

    int code;
    do code = r.ReadCode();
    while (code == r.clear_);
    if (mended && code == r.end_) code = r.EndCode();
    r.firstIndex_ = static_cast<std::uint32_t>(code);
    r.prev_ = code;

    std::size_t x = 0, row = 0;
    int pass = 0;
    int index = code;
    while (index >= 0) {
        const std::size_t at = row;
        out.pixels[at * stride + x] = static_cast<std::uint8_t>(index);
        if (img.transparent && index == img.transparentIndex)
            out.mask[at * mstride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        if (++x == W) {
            if (progress && (row & rowMask) == 0) out.progress.push_back(r.pos_);
            x = 0;
            if (!img.interlaced) {
                ++row;
            } else {
                // Passes without rows are skipped. For a height of 10 the order is 0, 8, then 4,
                // then 2, 6, then 1, 3, 5, 7, 9.
                static const std::size_t kStep[4] = {8, 8, 4, 2}, kStart[4] = {0, 4, 2, 1};
                row += kStep[pass];
                while (row >= H && pass < 3) row = kStart[++pass];
                if (row >= H) break;
            }
            if (row >= H) break;
        }
        index = r.NextIndex();
    }
    // Codes left over after the last pixel are still decoded, so that consumed covers them and,
    // after an end code, the terminator too.
    while (r.NextIndex() >= 0) {}
    out.consumed = r.pos_;
    return out;
}

}  // namespace testsupport
