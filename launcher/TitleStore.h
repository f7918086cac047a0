#pragma once
#include <QStringList>

namespace launcher {

// The titles the user added, kept in the user's config folder (titles.list, see TitleList.h).
// A missing list is an empty one; an unreadable or damaged one is too, with one line on
// standard error. A save replaces the whole list atomically.
QStringList LoadAddedTitles();
void SaveAddedTitles(const QStringList& paths);

}  // namespace launcher
