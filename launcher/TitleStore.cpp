/*
 * Loads and saves the added titles through the config file service, using the list format's parser
 * and formatter. Load keeps the bytes of a refused list in damaged_, and the next Save writes them
 * aside before it replaces the list. Both calls must therefore be made on the same object, Load
 * first.
 */
#include "launcher/TitleStore.h"

#include <optional>
#include <string>

#include "launcher/TitleList.h"
#include "platform/services/ConfigFile.h"

namespace launcher {

QStringList TitleStore::Load() {
    const platform::ConfigFile file(kFileName);
    const std::optional<std::string> text = file.Read();
    if (!text) return {};
    const QByteArray bytes(text->data(), qsizetype(text->size()));
    StoredTitles stored = ParseTitleList(bytes);
    if (!stored.problem.isEmpty()) {
        damaged_ = bytes;
        file.Warn(stored.problem.toStdString() + "; no added titles shown (kept as " + kDamagedName +
                  " at the next change)");
    }
    return stored.paths;
}

void TitleStore::Save(const QStringList& paths) {
    // damaged_ is cleared only after a successful write, so a failed copy is tried again at the
    // next Save.
    if (!damaged_.isEmpty() &&
        platform::ConfigFile(kDamagedName).Write(std::string_view(damaged_.constData(), std::size_t(damaged_.size()))))
        damaged_.clear();
    // Not kept aside: the damaged list stays where it is rather than be lost.
    if (!damaged_.isEmpty()) return;
    const QByteArray text = FormatTitleList(paths);
    platform::ConfigFile(kFileName).Write(std::string_view(text.constData(), std::size_t(text.size())));
}

}  // namespace launcher
