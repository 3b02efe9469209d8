#pragma once
// The user-interface language: a short suffix ("en", "de", "kr") that names translation files
// and help pages, chosen from the settings or the system.
#include <QList>
#include <QLocale>
#include <QString>

class QWidget;

namespace qv {

// The languages the user interface is translated to: German, English.
extern const QList<QLocale> supported_languages;

// Whether `suffix` names a language of the suffix table ("en", "de", "kr").
bool is_known_language_suffix(const QString& suffix);

// The suffix for a stored settings value and the system's language: a known stored suffix as it
// is, else the system language's suffix when it is a supported one, else "en". Any other stored
// text is ignored: it becomes part of resource paths.
QString language_suffix_for(const QString& stored, QLocale::Language system_language);

// The suffix from the settings key `settings_key` of the application's settings store and the
// system locale (see language_suffix_for); an unknown stored value is logged and ignored.
QString get_language_suffix(const QString& settings_key);

// When the language stored under "lang" is not `suffix_in_use`, offers to quit so that the next
// start uses it; quits the application when the user chooses "Quit now".
void ask_for_application_restart_if_language_changed(QWidget* parent, const QString& suffix_in_use);

}  // namespace qv
