/*
 * Opens a path as a title source and turns the outcome into a ProbedTitle. A path that does not
 * open or holds no title returns early with problem set, but still with a name to show. The
 * opening picture is read last and only on request.
 */
#include "launcher/TitleProbe.h"

#include <exception>
#include <string>

#include "platform/services/TitleSource.h"

namespace launcher {

ProbedTitle ProbeTitle(const QString& path, bool readOpening) {
    ProbedTitle probed;
    const std::string given = path.toStdString();
    // Without a '/', npos + 1 wraps to 0 and keeps the whole string. "/a/disc.iso" gives
    // "disc.iso"; "/media/" gives nothing, so the full path becomes the name.
    const std::string fileName = given.substr(given.find_last_of('/') + 1);
    probed.name = QString::fromStdString(fileName.empty() ? given : fileName);
    const platform::OpenedTitle opened = platform::OpenTitle(given);
    if (!opened.source) {
        probed.problem = QString::fromStdString(opened.error);
        return probed;
    }
    const platform::TitleSource& source = *opened.source;
    if (!source.Label().empty()) probed.name = QString::fromStdString(source.Label());
    if (!platform::HoldsTitle(source)) {
        probed.problem = QStringLiteral("\"%1\" holds no title: no opening picture \"Data/Shell00.GDT\"").arg(path);
        return probed;
    }
    probed.holdsTitle = true;
    if (readOpening) {
        try {
            const std::vector<std::uint8_t> bytes = source.ReadFile("Data/Shell00.GDT");
            probed.opening = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        } catch (const std::exception&) {
            // A picture the player cannot read either: the title is listed without a thumbnail.
        }
    }
    return probed;
}

}  // namespace launcher
