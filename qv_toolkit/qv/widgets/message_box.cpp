/*
 * Builds and runs the toolkit's modal message boxes. Each static entry point calls run(), which
 * creates a message_box on the heap under the parent, adds its buttons with prepare(), optionally
 * replaces their captions, runs exec() and maps the outcome to a standard button. A scope guard
 * deletes the box on every way out of run(). exec() logs the box and returns -1 without showing
 * anything while unattended. Otherwise it runs QMessageBox::exec() under an asked_at_screen guard.
 */
#include <qv/widgets/message_box.h>

#include <qv/image/unattended.h>
#include <qv/widgets/toolkit_resources.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <initializer_list>
#include <utility>

namespace qv {

namespace {

// Applies to every child of the box, so the text, the icon label and the buttons all share the
// dark colours.
constexpr char box_sheet[] =
    "* {background-color: rgb(47,47,47);color: rgb(198,213,210); }"
    "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; "
    "border-style:none;border-width:3px;border-image:url(:/gui/button/dark_normal.png) 3 stretch;}"
    "QAbstractButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/dark_pressed.png) 3 "
    "stretch;}"
    "QAbstractButton::hover{color:#f0f0f0;}"
    "QAbstractButton::disabled{color:rgba(129,136,133,50%);}";

// Set in prepare() on the icon label that Qt creates, found by its object name.
constexpr char icon_label_sheet[] = "background: none; background-color: rgb(47,47,47); color: rgb(184,196,191);";

// The first and last standard button flags.
constexpr unsigned first_button = QMessageBox::FirstButton;
// Each standard button is a single bit, so prepare() can walk from the first flag to the last by
// doubling.
constexpr unsigned last_button = QMessageBox::LastButton;

using caption = std::pair<QMessageBox::StandardButton, const QString*>;

// Builds, prepares and runs one box; the box is gone when this returns.
QMessageBox::StandardButton run(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button,
                                std::initializer_list<caption> captions = {}) {
    // On the heap, watched: a parent destroyed while the box runs takes the box with it.
    const QPointer<message_box> box = new message_box(icon, title, text, QMessageBox::NoButton, parent);
    // Deleting through data() is a no-op when the parent already took the box, because deleting a
    // null pointer does nothing.
    const auto remove_box = qScopeGuard([&box] { delete box.data(); });
    // Captions can only be set after prepare() has added the buttons; button() returns null for a
    // button that was not added, and that caption is skipped.
    message_box::prepare(*box, buttons, default_button);
    // The caption pointers refer to the callers' arguments, which outlive this call.
    for (const auto& [button, caption_text] : captions)
        if (QAbstractButton* const shown = box->button(button))
            shown->setText(*caption_text);
    const int result = box->exec();
    // The box is checked before any further use, because destroying the parent during exec() also
    // deletes the box.
    if (box.isNull() || result == -1)  // gone with its parent, or closed without a button
        return QMessageBox::Cancel;
    return box->standardButton(box->clickedButton());
}

}  // namespace

// run() always passes NoButton, so the buttons come only from prepare().
message_box::message_box(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                         QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    // Runs before the style sheet that refers to :/gui button images is set.
    init_toolkit_resources();
    setStyleSheet(QLatin1String(box_sheet));
    // Texts carry file and folder names; Qt's guess would take a name like "<b>.jpg" for markup.
    setTextFormat(Qt::PlainText);
}

message_box::~message_box() = default;

int message_box::exec() {
    // No box is shown; -1 makes run() answer Cancel.
    if (unattended()) {
        log_box_not_shown(windowTitle(), text());
        return -1;
    }
    // Commands handled while the box waits decide for their own boxes.
    const asked_at_screen not_for_what_runs_meanwhile(false);
    // The guard stays alive until QMessageBox::exec() returns.
    return QMessageBox::exec();
}

void message_box::prepare(message_box& box, StandardButtons buttons, StandardButton default_button) {
    // If Qt's icon label is not found, the icon stays unstyled.
    if (auto* icon_label = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        icon_label->setStyleSheet(QLatin1String(icon_label_sheet));
    // May be null; then a NoButton default never falls back to the accept role.
    auto* const button_box = box.findChild<QDialogButtonBox*>();

    // Buttons are added in ascending flag order, e.g. Ok before Cancel.
    for (unsigned flag = first_button; flag <= last_button; flag <<= 1) {
        if (!(buttons & StandardButton(flag)))
            continue;
        QPushButton* const added = box.addButton(StandardButton(flag));
        // Once a default is set, later buttons skip the default test, so the first match wins.
        if (added == nullptr || box.defaultButton() != nullptr)
            continue;
        // An explicit default that is not among `buttons` leaves the box without a default. With
        // NoButton, Ok | Cancel makes Ok the default, because Ok has the accept role.
        const bool is_default =
            default_button != NoButton
                ? flag == unsigned(default_button)
                : button_box != nullptr && button_box->buttonRole(added) == QDialogButtonBox::AcceptRole;
        if (is_default)
            box.setDefaultButton(added);
    }
}

QMessageBox::StandardButton message_box::information(QWidget* parent, const QString& title, const QString& text,
                                                     StandardButtons buttons, StandardButton default_button) {
    // Standard buttons only; an unattended run gives Cancel even if Cancel is not offered.
    return run(Information, parent, title, text, buttons, default_button);
}

QMessageBox::StandardButton message_box::question(QWidget* parent, const QString& title, const QString& text,
                                                  StandardButtons buttons, StandardButton default_button) {
    return run(Question, parent, title, text, buttons, default_button);
}

QMessageBox::StandardButton message_box::warning(QWidget* parent, const QString& title, const QString& text,
                                                 StandardButtons buttons, StandardButton default_button) {
    return run(Warning, parent, title, text, buttons, default_button);
}

QMessageBox::StandardButton message_box::critical(QWidget* parent, const QString& title, const QString& text,
                                                  StandardButtons buttons, StandardButton default_button) {
    return run(Critical, parent, title, text, buttons, default_button);
}

QMessageBox::StandardButton message_box::question(QWidget* parent, const QString& title, const QString& text,
                                                  const QString& yes_text, const QString& no_text,
                                                  StandardButton default_button) {
    // The answer is Yes or No, whichever button carried the chosen caption.
    return run(Question, parent, title, text, Yes | No, default_button, {{Yes, &yes_text}, {No, &no_text}});
}

QMessageBox::StandardButton message_box::question(QWidget* parent, const QString& title, const QString& text,
                                                  const QString& yes_text, const QString& no_text,
                                                  const QString& cancel_text, StandardButton default_button) {
    // Cancel is offered here, so a closed box's Cancel matches a real button.
    return run(Question, parent, title, text, Yes | No | Cancel, default_button,
               {{Yes, &yes_text}, {No, &no_text}, {Cancel, &cancel_text}});
}

QMessageBox::StandardButton message_box::question(QWidget* parent, const QString& title, const QString& text,
                                                  const QString& yes_text, const QString& no_text,
                                                  const QString& yes_to_all_text, const QString& no_to_all_text,
                                                  StandardButton default_button) {
    // The four buttons are added in flag order, not in the order of the captions.
    return run(Question, parent, title, text, Yes | YesToAll | No | NoToAll, default_button,
               {{Yes, &yes_text}, {No, &no_text}, {YesToAll, &yes_to_all_text}, {NoToAll, &no_to_all_text}});
}

QMessageBox::StandardButton message_box::critical(QWidget* parent, const QString& title, const QString& text,
                                                  const QString& yes_text, const QString& no_text,
                                                  StandardButton default_button) {
    // Same as the captioned question, but with the critical icon.
    return run(Critical, parent, title, text, Yes | No, default_button, {{Yes, &yes_text}, {No, &no_text}});
}

}  // namespace qv
