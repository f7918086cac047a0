#include "launcher/TitleProbe.h"

#include <QFileInfo>
#include <exception>
#include <string>

#include "platform/core/Stream.h"
#include "platform/services/Folders.h"

namespace launcher {

ProbedTitle ProbeTitle(const QString& path, bool readOpening) {
    ProbedTitle probed;
    const QFileInfo info(path);
    probed.name = info.fileName().isEmpty() ? path : info.fileName();
    if (!info.exists()) {
        probed.problem = QStringLiteral("\"%1\" is not there").arg(path);
        return probed;
    }
    if (!info.isDir()) {
        probed.problem = QStringLiteral("\"%1\" is not a folder").arg(path);
        return probed;
    }
    std::string dir = path.toStdString();
    if (dir.back() != '/') dir += '/';
    // The player's own rule: names matched ignoring case, as on the title's disc.
    const std::string opening = platform::ResolveCaseInsensitive(dir + "Data/Shell00.GDT");
    if (!QFileInfo(QString::fromStdString(opening)).isFile()) {
        probed.problem = QStringLiteral("\"%1\" holds no title: no opening picture \"Data/Shell00.GDT\"").arg(path);
        return probed;
    }
    probed.holdsTitle = true;
    if (readOpening) {
        try {
            const std::vector<std::uint8_t> bytes = platform::ReadWholeFile(opening);
            probed.opening = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        } catch (const std::exception&) {
            // A picture the player cannot read either: the title is listed without a thumbnail.
        }
    }
    return probed;
}

}  // namespace launcher
