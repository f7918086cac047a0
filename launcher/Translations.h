#pragma once
#include <QLocale>

class QTranslator;

namespace launcher {

// Loads the launcher's words for locale into translator (compiled into the program); false for
// English, the words of the source, and for a language without a translation.
bool LoadLauncherTranslation(QTranslator& translator, const QLocale& locale);

}  // namespace launcher
