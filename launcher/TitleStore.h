#pragma once
#include <QByteArray>
#include <QStringList>

namespace launcher {

// The titles the user added, kept in the user's config folder as titles.list (its format in
// TitleList.h), through the settings file service: replaced whole and atomically at each save.
// A missing list is an empty one. An unreadable or damaged one is too, with one line on standard
// error; a damaged one is kept beside as titles.list.damaged when the list is next saved, so a
// hand edit gone wrong can still be mended.
class TitleStore {
public:
    QStringList Load();
    void Save(const QStringList& paths);

    static constexpr char kFileName[] = "titles.list";
    static constexpr char kDamagedName[] = "titles.list.damaged";

private:
    QByteArray damaged_;  // the damaged list as read, until it is kept aside
};

}  // namespace launcher
