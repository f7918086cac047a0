#include "launcher/TitleStore.h"

namespace launcher {

namespace {
// Until the config folder service is in: the list lives as long as the launcher.
QStringList g_titles;
}  // namespace

QStringList LoadAddedTitles() { return g_titles; }

void SaveAddedTitles(const QStringList& paths) { g_titles = paths; }

}  // namespace launcher
