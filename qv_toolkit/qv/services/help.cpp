#include <qv/services/help.h>

#include <qv/image/whole_file_qt.h>
#include <qv/services/language.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

namespace qv {

namespace {

// A folder of this user's own: the temporary folder is shared with every other user.
QString help_folder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        return {};
    const QString folder = cache + QStringLiteral("/help");
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// The page is written whole (stk/whole_file.h): a link planted under its name is replaced, never
// followed, and the browser never sees half a page.
bool write_completely(const QString& path, const QByteArray& bytes) {
    const QString failure = write_whole_file(path, bytes);
    if (!failure.isEmpty())
        qWarning() << "Could not write the help page" << path << ":" << qUtf8Printable(failure);
    return failure.isEmpty();
}

}  // namespace

void open_help(const QString& path_template) {
    const QString lang = get_language_suffix(QStringLiteral("lang"));
    const QString source_path = path_template.arg(lang);
    QFile source(source_path);
    // A language without a page (a stored "lang" other than those the program has pages for)
    // still opens a page, an empty one: the click is answered.
    const bool readable = source.open(QIODevice::ReadOnly);
    if (!readable)
        qWarning() << "Could not open help file for language" << lang << "with template" << path_template
                   << "resulting in" << source_path;
    QString text = readable ? QString::fromUtf8(source.readAll()) : QString();
    // Pages write the markers where the control key itself is meant.
    text.replace(QStringLiteral("StXrg"), QStringLiteral("Strg"));
    text.replace(QStringLiteral("CtXrl"), QStringLiteral("Ctrl"));

    const QString folder = help_folder();
    if (folder.isEmpty()) {
        qWarning() << "Could not create a folder for the help page";
        return;
    }
    const QString name = QCoreApplication::applicationName().toLower().remove(QLatin1Char(' '));
    const QString target = folder + QStringLiteral("/%1_help_%2.html").arg(name, lang);
    if (!write_completely(target, text.toUtf8()))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

}  // namespace qv
