#pragma once
// The list of the libraries the application uses: one entry per library with a bold name, a
// short note and, optionally, the library's licence text read from a resource or file.
#include <QDialog>
#include <QString>

class QVBoxLayout;

namespace qv {

struct lib_entry {
    QString name;
    // May hold line breaks.
    QString text;
    // Path of the licence text; empty for none.
    QString license_resource;
};

class dialog_3rd_part_lib_info : public QDialog {
    Q_OBJECT
public:
    // Starts with the introduction and the Qt entry.
    explicit dialog_3rd_part_lib_info(QWidget* parent);
    ~dialog_3rd_part_lib_info() override;

    // Title, note and licence field of one entry, top to bottom, in a new layout.
    static QVBoxLayout* entry_layout(const lib_entry& entry);
    // Adds an entry below the others.
    void append_entry(const lib_entry& entry);

    // The dialog's layout; entries are appended to it.
    QVBoxLayout* list_layout;

public slots:
    // Fixes the size to what the entries need, then runs the dialog modally.
    int exec() override;
};

}  // namespace qv
