#pragma once
#include <QByteArray>
#include <QString>

namespace launcher {

// What the launcher needs of a title (a folder, disc image or archive, opened as the player
// opens it): whether a path holds one, the name to show for it and its opening picture. Reads
// only; safe on any thread.
struct ProbedTitle {
    bool holdsTitle = false;
    QString name;        // the title source's label: a folder's name (a mounted disc's is its label),
                         // a disc image's volume label, an archive's name
    QByteArray opening;  // the opening picture's file, whole; empty when not asked for or unreadable
    QString problem;     // why path holds no title, one line; empty when it does
};

ProbedTitle ProbeTitle(const QString& path, bool readOpening);

}  // namespace launcher
