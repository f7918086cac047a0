#pragma once
#include <QString>
#include <QStringList>

namespace launcher {

// The titles the user added, as stored in the config folder: a first line "orvantis-titles 1",
// then one absolute path per line (a folder, a disc image or an archive), UTF-8. Empty lines
// are allowed; nothing else is.
struct StoredTitles {
    QStringList paths;  // in the order added, without duplicates
    // Why the text was refused, one line without the file's name; empty when it was read. A
    // refused text gives no paths at all: a list read in part would drop titles silently.
    QString problem;
};

StoredTitles ParseTitleList(const QByteArray& text);
// The text ParseTitleList reads back as paths. Every path must pass IsStorablePath.
QByteArray FormatTitleList(const QStringList& paths);

// Whether path can be stored: absolute, without line breaks or other control characters.
bool IsStorablePath(const QString& path);

// The form a path is kept in: absolute (from the working folder), "." and ".." resolved, no
// trailing '/'. Links are kept as they are: the user chose that name.
QString NormalPath(const QString& path);

}  // namespace launcher
