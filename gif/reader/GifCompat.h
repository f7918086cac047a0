#pragma once
#include <cstddef>

// What the GIF reader does where the format's first rules, or the files found in the wild, left a
// choice. Each decision names where it lives and why; the tests named after them hold them.
//
// Caps (sizes come from 16-bit fields: unchecked, one file could ask for gigabytes)
//   kMaxFrames            the 257th image descriptor ends the reading like a trailer; frames
//                         1..256 are kept and the load succeeds. The frame table has 256 slots.
//   kMaxFramePixels       a larger frame fails the load (over the limits): its 8-bit bitmap
//                         would be allocated before a byte of its data is known to exist.
//   kMaxTotalFramePixels  frames adding up to more fail the load: many frames of the right size
//                         would exhaust memory one by one.
//   kMaxScreenPixels,     a larger logical screen, or one wider or taller than a bitmap can be,
//   kMaxScreenSide        fails the load: the composer allocates it at 32 bits per pixel.
//   kMaxImageBytes        the whole cost of one GIF once read and shown, counted in bitmap bytes
//                         (rows padded to 4 bytes): every frame's 8-bit bitmap and 1-bit mask, the
//                         32-bit save bitmap and 1-bit save mask of every frame of disposal
//                         method 3, the 32-bit screen and its 1-bit mask. A file past it fails
//                         the load (over the limits) before the frame that passes it allocates
//                         anything: a 200 KB file of four 8192 x 8192 frames would hold 1.6 GB.
//                         A screen is 600 x 420 (under 2 MB shown); pages are held to the same
//                         256 MiB. The save bitmaps are counted though they are made only when
//                         their frame is first drawn (gif/composer/GifComposer.cpp), so a still picture
//                         never has those of its later frames.
//   The caps are settable per reader (GifReader::SetLimits), lower for the fuzz target.
//   kMaxKeptScratchBytes  buffers kept between loads for speed (the decoder's scratch, a spare
//                         pixel block) are given back after a load that needed a larger one: one
//                         large picture does not keep its memory for the rest of the session.
//
// Mends of the LZW decoder (gif/reader/Lzw.cpp), each a fault of the code-buffer rules as first written
//   1. The code buffer is refilled until a code is complete: 12-bit codes in 1-byte sub-blocks
//      need two refills, and one left stale bits in the code.
//   2. The two bytes carried into each refill come from inside the 257-byte code buffer: after a
//      first sub-block of one byte the first rules read before its start.
//   3. A code cut short by the block terminator ends the data instead of being completed from
//      stale bytes (a pixel the file does not hold).
//   4. A run of clear codes only resets the table, and an end code right after a clear code ends
//      the image: a second clear code was output as a pixel, an end code as another.
//   5. An end code right after the leading clear codes ends the image, every pixel index 0: the
//      same rule as 4 at the start, where the end code was taken as the first pixel.
//   Also: a string chain longer than the 4096-entry stack (only corrupt data) stops the image
//   where the end of the data would; a minimum code size above 11 leaves the image at index 0.
//
// Blocks (gif/reader/GifReader.cpp)
//   - An unknown extension label has its sub-blocks skipped like a comment's: read as stray
//     bytes, a sub-block holding 0x2C would start an image that is none.
//   - Image data refused for its code size is passed over as whole sub-blocks, so the blocks
//     after it are found.
//   - A graphic control extension cut short fails the load (invalid data), like every block whose
//     fixed size the reader needs: header, screen descriptor, global colour table, image
//     descriptor. Its record is read as exactly 6 bytes.
//   - Stray bytes between blocks are passed over two at a time; a missing trailer or bytes after
//     it are no error: files in the wild end either way.
//
// What a cut file keeps
//   - Image data cut short: the pixels decoded so far, the rest index 0 and no mask bit; the load
//     succeeds. A local colour table cut short: the missing entries black.
//   - A comment, plain-text or application extension cut short: the reading ends there with the
//     frames read so far.
//   - A two-byte block introducer cut to one byte keeps the previous label byte.
//
// Load failures (gif/GIFImage.cpp maps the reader's status to LastError)
//   - A missing name, or a folder, given to LoadFromFile: geFileNotFound and the loaded picture
//     stays; a folder is no file of that name, and reading it raised a toolkit error.
//   - Out of memory inside a load (within the caps): the load fails as invalid data and the
//     control is reset, as for any other unreadable file; nothing escapes LoadFromStream.
//   - An OnProgress handler that throws the toolkit's exceptions fails the load with LastError as
//     the parse left it; one that clears KeepOnProcessing gives geAborted.
//   - While a frame's data is decoded, a progress handler sees its bitmap and mask empty: their
//     pixels are written aside and handed over when complete, so nothing unwritten is readable.

namespace gif {

inline constexpr int kMaxFrames = 256;
inline constexpr std::size_t kMaxFramePixels = std::size_t{1} << 26;       // e.g. 8192 x 8192
inline constexpr std::size_t kMaxTotalFramePixels = std::size_t{1} << 28;  // all frames of a file
inline constexpr std::size_t kMaxScreenPixels = std::size_t{1} << 26;      // the 32-bit screen bitmap
inline constexpr int kMaxScreenSide = 65535;                               // a bitmap's largest side
inline constexpr std::size_t kMaxImageBytes = std::size_t{256} << 20;      // all of one GIF's bitmaps
inline constexpr std::size_t kMaxKeptScratchBytes = std::size_t{1} << 20;  // each kept buffer

}  // namespace gif
