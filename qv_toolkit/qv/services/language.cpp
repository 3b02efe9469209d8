/*
 * Chooses the interface-language suffix. A suffix table maps languages to suffixes. A stored
 * settings value is used when it is one of the table's suffixes; otherwise the system language's
 * suffix is used when that language is both in the table and in supported_languages; otherwise
 * English. get_language_suffix registers the resources and reads the setting before choosing, and
 * the restart prompt compares its result with the suffix already loaded.
 */
#include <qv/services/language.h>

#include <qv/image/unattended.h>
#include <qv/services/services_resources.h>
#include <qv/services/settings/settings_store.h>
#include <qv/widgets/message_box.h>

#include <QCoreApplication>
#include <QDebug>
#include <QMap>
#include <QObject>
#include <algorithm>

namespace qv {

const QList<QLocale> supported_languages = {QLocale(QLocale::German), QLocale(QLocale::English)};

namespace {

// A function-local static is built on its first call, so callers during static initialisation
// still find it filled.
const QMap<QLocale::Language, QString>& suffix_table() {
    static const QMap<QLocale::Language, QString> table = {
        {QLocale::English, QStringLiteral("en")},
        {QLocale::German, QStringLiteral("de")},
        {QLocale::Korean, QStringLiteral("kr")},
    };
    return table;
}

// Both sides are built from the language alone, so they compare equal exactly when the language is
// listed. Korean is in the suffix table but not listed, so it is not supported.
bool is_supported(QLocale::Language language) {
    const QLocale plain(language);
    for (const QLocale& supported : supported_languages)
        if (supported == plain)
            return true;
    return false;
}

}  // namespace

bool is_known_language_suffix(const QString& suffix) {
    const auto& table = suffix_table();
    // Iterating a QMap yields its values, so this searches the suffixes, not the languages. The
    // match is exact: "EN" is unknown.
    return std::find(table.cbegin(), table.cend(), suffix) != table.cend();
}

QString language_suffix_for(const QString& stored, QLocale::Language system_language) {
    if (is_known_language_suffix(stored))
        return stored;
    const auto& table = suffix_table();
    // A Korean system with nothing stored: the table has Korean, but is_supported fails, so the
    // result is "en". A stored "kr", by contrast, is kept.
    if (table.contains(system_language) && is_supported(system_language))
        return table.value(system_language);
    return table.value(QLocale::English);
}

QString get_language_suffix(const QString& settings_key) {
    // The suffix is asked for to load the catalogue that these resources carry.
    init_services_resources();
    const QString stored = look_up_setting(settings_key).toString();
    // An empty value, such as a missing setting, falls back silently; only non-empty unknown text
    // is logged.
    if (!stored.isEmpty() && !is_known_language_suffix(stored))
        qWarning() << "Ignoring unknown language" << stored << "of settings key" << settings_key;
    return language_suffix_for(stored, QLocale::system().language());
}

void ask_for_application_restart_if_language_changed(QWidget* parent, const QString& suffix_in_use) {
    if (get_language_suffix(QStringLiteral("lang")) == suffix_in_use)
        return;
    const asked_at_screen asked;
    const QMessageBox::StandardButton answer = message_box::question(
        parent, QObject::tr("Application language changed"),
        QObject::tr("The application language has been changed.\n"
                    "The application needs to be restarted to use the new language."),
        QObject::tr("Continue working"), QObject::tr("Quit now"), QMessageBox::Yes);
    // Only the No answer quits. Quitting ends the event loop; any other answer keeps the
    // application running on the old language.
    if (answer == QMessageBox::No)
        QCoreApplication::quit();
}

}  // namespace qv
