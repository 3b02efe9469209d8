/*
 * Builds a modal dialog that lists libraries. The constructor gives it a dark style sheet, an
 * introduction label and the Qt entry. Each entry is a nested layout from entry_layout, appended
 * to list_layout. exec fixes the size to whatever the entries need by then.
 */
#include <qv/services/library_info_dialog.h>

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv {

namespace {

QString license_text(const QString& path) {
    QFile file(path);
    // The failure text is shown in place of the licence, so the entry still appears and names the
    // path it tried.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not open license text resource at ") + path;
    const QByteArray data = file.readAll();
    // A licence file ends at its first zero byte, if it has one.
    return QString::fromUtf8(data.constData(), int(qstrnlen(data.constData(), uint(data.size()))));
}

}  // namespace

dialog_3rd_part_lib_info::dialog_3rd_part_lib_info(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About 3rd party libraries"));
    setStyleSheet(QStringLiteral("QDialog{background-color:rgb(47,47,47); color:rgb(198,213,210);}"));
    list_layout = new QVBoxLayout;
    list_layout->setContentsMargins(20, 10, 20, 10);
    list_layout->setSpacing(10);
    // Installing the layout on the dialog makes the dialog own it, and widgets added to it later
    // become the dialog's children.
    setLayout(list_layout);

    auto* introduction =
        new QLabel(tr("%1 uses the following open source and/or 3rd party libraries:")
                       .arg(QGuiApplication::applicationDisplayName()));
    introduction->setStyleSheet(QStringLiteral("font-size:16px;"));
    list_layout->addWidget(introduction);

    // The version the program runs with: the one whose licence applies.
    append_entry({QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
                  tr("This software dynamically links to Qt which is licensed under the LGPL license.\n"
                     "The source code for Qt SDK can be found at https://download.qt.io."),
                  QString()});
}

dialog_3rd_part_lib_info::~dialog_3rd_part_lib_info() = default;

// The new layout has no parent. The caller must add it to another layout (as append_entry does) so
// that it and its labels get owned.
QVBoxLayout* dialog_3rd_part_lib_info::entry_layout(const lib_entry& entry) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* title = new QLabel(entry.name);
    title->setStyleSheet(QStringLiteral("font-size:14px; font-weight:bold;"));
    layout->addWidget(title);
    auto* note = new QLabel(entry.text);
    note->setStyleSheet(QStringLiteral("font-size:12px;"));
    layout->addWidget(note);
    // An empty path means the entry shows only its title and note.
    if (!entry.license_resource.isEmpty()) {
        // Plain text: licences quote addresses in angle brackets, which HTML would swallow.
        auto* license = new QTextEdit;
        license->setPlainText(license_text(entry.license_resource));
        license->setReadOnly(true);
        layout->addWidget(license);
    }
    return layout;
}

// Stretch 0: entries keep their natural height and stack in call order.
void dialog_3rd_part_lib_info::append_entry(const lib_entry& entry) { list_layout->addLayout(entry_layout(entry), 0); }

int dialog_3rd_part_lib_info::exec() {
    // The size hint is taken here, not in the constructor, so that entries appended after
    // construction are counted.
    setFixedSize(sizeHint());
    return QDialog::exec();
}

}  // namespace qv
