/*
 * Chooses the launcher's language from the locale and loads the built-in Japanese catalogue when
 * it applies.
 */
#include "launcher/Translations.h"

#include <QTranslator>

namespace launcher {

namespace {
// launcher_ja.qm, made from translations/launcher_ja.ts at build time (launcher/CMakeLists.txt).
alignas(4) constexpr unsigned char kJapanese[] = {
#include "launcher_ja.qm.inc"
};
}  // namespace

bool LoadLauncherTranslation(QTranslator& translator, const QLocale& locale) {
    // The order of preference decides: "fr", "en", "ja" stops at English, while "fr", "ja" passes
    // over French and loads Japanese.
    for (const QString& language : locale.uiLanguages()) {
        if (language.startsWith(QLatin1String("en"))) return false;
        if (language == QLatin1String("ja") || language.startsWith(QLatin1String("ja-")))
            return translator.load(kJapanese, int(sizeof kJapanese));
    }
    return false;
}

}  // namespace launcher
