#pragma once
// The toolkit's modal message box in the dark look. Each static function builds a box, runs it
// modally, destroys it and returns the standard button chosen; a run that ends without a
// button (exec() returning -1, or the parent destroyed while the box is open) gives Cancel,
// whether or not Cancel was offered. While nobody is there to answer (qv/image/unattended.h) no
// box is shown: it is logged, and the answer is Cancel.
//
//     if (qv::message_box::question(this, tr("Reset"), tr("Remove all images?"),
//                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
//         clear();
#include <QMessageBox>
#include <QString>

namespace qv {

class message_box : public QMessageBox {
public:
    message_box(Icon icon, const QString& title, const QString& text, StandardButtons buttons, QWidget* parent);
    ~message_box() override;

    // Runs the box modally; while the program runs unattended (qv/image/unattended.h) the box is
    // logged instead and the result is -1, as for a box closed without a button (Cancel).
    int exec() override;

    // Adds the standard buttons of `buttons` in ascending flag order. The default button is
    // `default_button` when offered; with NoButton, the first button of the accept role.
    static void prepare(message_box& box, StandardButtons buttons, StandardButton default_button);

    static StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                      StandardButtons buttons = Ok, StandardButton default_button = NoButton);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = StandardButtons(Yes | No),
                                   StandardButton default_button = NoButton);
    static StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                  StandardButtons buttons = Ok, StandardButton default_button = NoButton);
    static StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = Ok, StandardButton default_button = NoButton);

    // Custom captions on standard buttons; the result is the standard button that carried the
    // chosen caption (Yes, No, Cancel, YesToAll, NoToAll).
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   const QString& yes_text, const QString& no_text,
                                   StandardButton default_button = NoButton);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   const QString& yes_text, const QString& no_text, const QString& cancel_text,
                                   StandardButton default_button = NoButton);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   const QString& yes_text, const QString& no_text, const QString& yes_to_all_text,
                                   const QString& no_to_all_text, StandardButton default_button = NoButton);
    static StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                   const QString& yes_text, const QString& no_text,
                                   StandardButton default_button = NoButton);
};

}  // namespace qv
