#pragma once
// Title folders made on disk for the launcher's tests: an opening picture of two known colours
// (top half, bottom half), so that a thumbnail can be checked by its pixels.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TwoColourGif.h"

// Readable test messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace launchertest {

namespace fs = std::filesystem;

// A 600 x 420 GIF (a title's screen size), top half one colour, bottom half the other.
inline testsupport::Bytes TwoColourOpening(QColor top, QColor bottom, int width = 600, int height = 420) {
    return testsupport::TwoColourGif(top.rgb() & 0xFFFFFF, bottom.rgb() & 0xFFFFFF, width, height);
}

inline void WriteFile(const fs::path& file, const testsupport::Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder holding a title as the launcher sees one: dataName/openingName inside it.
inline void MakeTitle(const fs::path& dir, QColor top = Qt::red, QColor bottom = Qt::blue,
                      const std::string& dataName = "Data", const std::string& openingName = "Shell00.GDT") {
    WriteFile(dir / dataName / openingName, TwoColourOpening(top, bottom));
}

// A fresh, empty folder for one test under the build tree.
inline fs::path FreshDir(const std::string& name) {
    const fs::path dir = fs::path(ORV_BINARY_DIR) / "launcher-tests" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

}  // namespace launchertest
