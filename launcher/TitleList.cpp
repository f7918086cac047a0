/*
 * Reads and writes the text form of the title list. Parsing checks the encoding, then the header,
 * then each line, and gives up at the first fault. Paths are normalised before comparison, so
 * "/a/b/" and "/a/./b" count as one. Formatting writes paths as given and leaves both steps to the
 * next read.
 */
#include "launcher/TitleList.h"

#include <QDir>
#include <QStringDecoder>

namespace launcher {

namespace {
constexpr char kHeader[] = "orvantis-titles 1";
}

bool IsStorablePath(const QString& path) {
    if (!path.startsWith('/')) return false;
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

QString NormalPath(const QString& path) {
    QString normal = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    return normal.isEmpty() ? QStringLiteral("/") : normal;
}

StoredTitles ParseTitleList(const QByteArray& text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(text);
    // Bad bytes decode to replacement characters, so without this check an altered path could
    // enter the list.
    if (utf8.hasError()) return {{}, QStringLiteral("it is not UTF-8 text")};
    QStringList lines = decoded.split('\n');
    if (lines.value(0).trimmed() != QLatin1String(kHeader))
        return {{}, QStringLiteral("its first line is not \"%1\"").arg(QLatin1String(kHeader))};
    StoredTitles stored;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        if (!IsStorablePath(line)) return {{}, QStringLiteral("line %1 is not an absolute path").arg(i + 1)};
        const QString path = NormalPath(line);
        if (!stored.paths.contains(path)) stored.paths.push_back(path);
    }
    return stored;
}

QByteArray FormatTitleList(const QStringList& paths) {
    QByteArray text(kHeader);
    text += '\n';
    for (const QString& path : paths) {
        Q_ASSERT(IsStorablePath(path));
        text += path.toUtf8();
        text += '\n';
    }
    return text;
}

}  // namespace launcher
