#pragma once
#include <cstddef>

#include "platform/core/Exceptions.h"

namespace platform {
class TGraphic;
class TStream;
}  // namespace platform

namespace controls {

// zlib reported damaged data, or the data ended before its stream did.
class EZDecompressionError : public platform::Exception {
public:
    using Exception::Exception;
};

// Largest picture DecompressImage inflates; beyond it the read fails instead of exhausting memory.
inline constexpr std::size_t kMaxInflatedPictureBytes = std::size_t{64} << 20;

// Appends one zlib stream (default level) holding the delta distance byte d and the graphic's
// stream form, delta-filtered with distance d (bits per pixel / 8 for a bitmap, 0 otherwise).
void CompressImage(platform::TGraphic& graphic, platform::TStream& dest);

// Reads one zlib stream from source's position, undoes the filter and has graphic load the
// result. Damaged or oversized data raises; graphic loading errors propagate.
void DecompressImage(platform::TGraphic& graphic, platform::TStream& source);

// The delta filter over a whole stream form, in place (exposed for tests and the benchmark).
void DeltaEncode(unsigned char* bytes, std::size_t size, unsigned d);
void DeltaDecode(unsigned char* bytes, std::size_t size, unsigned d);

}  // namespace controls
