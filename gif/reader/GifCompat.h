#pragma once
#include <cstddef>

// What the GIF reader does where the format's rules, or the files found in the wild, left it a
// choice: one constant per decision, each with its reason, used where the decision is made and
// by the tests that hold it.
namespace gif {

// ---- Caps. Sizes come from 16-bit fields: unchecked, one file could ask for gigabytes. Each is
// settable per reader (GifReader::SetLimits), lower for the fuzz target.

// The frame table has 256 slots: the 257th image descriptor ends the reading like a trailer and
// frames 1..256 are kept.
inline constexpr int kMaxFrames = 256;
// A larger frame fails the read: its bitmap would be allocated before a byte of its data is
// known to exist (e.g. 8192 x 8192).
inline constexpr std::size_t kMaxFramePixels = std::size_t{1} << 26;
// Frames adding up to more fail the read: many frames of an allowed size would exhaust memory one
// by one.
inline constexpr std::size_t kMaxTotalFramePixels = std::size_t{1} << 28;
// A larger logical screen fails the read: the composer allocates it at 32 bits per pixel.
inline constexpr std::size_t kMaxScreenPixels = std::size_t{1} << 26;
// A screen wider or taller than a bitmap can be fails the read.
inline constexpr int kMaxScreenSide = 65535;
// All of one GIF's bitmaps once read and shown (ShownBytes): past it the read fails before the
// frame that passes it allocates anything, as a 200 KB file of four 8192 x 8192 frames would hold
// 1.6 GB; a 600 x 420 screen needs under 2 MB, and pages are held to the same 256 MiB.
inline constexpr std::size_t kMaxImageBytes = std::size_t{256} << 20;
// Buffers kept between reads for speed are each given back after a read that grew them past
// this: one large picture does not keep its memory for the rest of the session.
inline constexpr std::size_t kMaxKeptScratchBytes = std::size_t{1} << 20;

// ---- Blocks.

// An unknown extension's sub-blocks are skipped like a comment's: read as stray bytes, a
// sub-block holding 0x2C would start an image that is none.
inline constexpr bool kSkipUnknownExtensionData = true;
// Image data refused for its code size is passed over as whole sub-blocks, so that the blocks
// after it are found.
inline constexpr bool kSkipRefusedImageData = true;
// The graphic control record is its 6 bytes as stored, the block size byte unchecked: a file
// that misstates it still times and clears its frames.
inline constexpr std::size_t kGraphicControlRecordBytes = 6;
// A graphic control extension cut short fails the read, like every block whose fixed size the
// reader needs (header, screen descriptor, global colour table, image descriptor).
inline constexpr bool kShortGraphicControlFails = true;

}  // namespace gif
