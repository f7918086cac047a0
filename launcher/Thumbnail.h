#pragma once
#include <cstddef>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace launcher {

// Largest opening picture a thumbnail is made of (a title's is 600 x 420): it bounds what a
// strange file makes the launcher allocate.
inline constexpr std::size_t kMaxThumbnailSourcePixels = std::size_t{1} << 24;

// A title's opening picture (a GIF file's bytes) as a thumbnail: its first image as the player
// shows it (its bitmap in its palette's colours), scaled smoothly to fit within size with its
// aspect kept. A null image when the bytes are no GIF the player's reader takes, or one larger
// than kMaxThumbnailSourcePixels. Any thread.
QImage MakeThumbnail(const QByteArray& gif, QSize size);

}  // namespace launcher
