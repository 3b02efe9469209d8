// The widget gallery: every toolkit widget in each of its states on one dark window, saved as
// an offscreen screenshot for a reviewer to look at.
//     QT_QPA_PLATFORM=offscreen qv_widget_gallery <screenshot.png>
// (the build target widget_gallery runs it into the build folder).
#include <lfgui/qt_hybrid.h>
#include <qv/widgets/button.h>
#include <qv/widgets/button_custom.h>
#include <qv/widgets/button_dark.h>
#include <qv/widgets/button_html.h>
#include <qv/widgets/button_toggle.h>
#include <qv/widgets/button_toggle_switch.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/clickable_label.h>
#include <qv/widgets/combobox.h>
#include <qv/widgets/fader_normal_vertical.h>
#include <qv/widgets/fader_normal_vertical_texts.h>
#include <qv/widgets/label.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/message_box.h>
#include <qv/widgets/radio.h>
#include <qv/widgets/textedit.h>
#include <qv/widgets/toolkit_resources.h>
#include <qv/widgets/widget_fold_compat.h>
#include <stk/qt/lambda.h>
#include <stk/qt/layout.h>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Passed as the two colours of every set_icon call below.
constexpr qv::pixel_argb icon_grey = qv::make_argb(255, 129, 136, 133);
constexpr qv::pixel_argb icon_light = qv::make_argb(255, 240, 240, 240);

// Toolkit resources are initialised before the bundled font files are read from resource paths,
// and the application font is set so every widget in the screenshot draws with FreeSans 9 pt.
void load_fonts() {
    qv::init_toolkit_resources();
    for (const char* path : {":/images/FreeSans.ttf", ":/images/FreeSansBold.ttf"})
        QFontDatabase::addApplicationFont(path);
    QApplication::setFont(QFont("FreeSans", 9));
}

// A 13 x 13 "plus" icon; only its alpha shape counts.
QString write_plus_icon(const QTemporaryDir& folder) {
    // A vertical bar 3 px wide at columns 5 to 7 and a horizontal bar 3 px tall at rows 5 to 7
    // cross at the centre; the painter is ended before saving so all drawing is in the image.
    QImage icon(13, 13, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.fillRect(5, 1, 3, 11, Qt::black);
    painter.fillRect(1, 5, 11, 3, Qt::black);
    painter.end();
    // The file lives in the temporary folder, which is removed when the folder object is
    // destroyed, so main keeps that object alive until the screenshot is taken.
    const QString path = folder.filePath("plus.png");
    icon.save(path);
    return path;
}

// A caption under a widget, in the secondary text colour.
QWidget* captioned(QWidget* widget, const QString& caption) {
    // The box owns both the widget and its caption through the layout. Bottom alignment keeps
    // widgets of different heights sitting right on their captions when the row gives the box
    // extra height.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    column->addWidget(widget, 0, Qt::AlignHCenter | Qt::AlignBottom);
    auto* text = new QLabel(caption);
    text->setStyleSheet("color:rgb(130,140,137);font-size:10px;");
    column->addWidget(text, 0, Qt::AlignHCenter);
    return box;
}

// A titled row of captioned widgets.
class section : public QWidget {
public:
    // A heading over a horizontal row; add puts each widget in a captioned box and returns it with
    // its own type so callers can keep setting it up.
    explicit section(const QString& title) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto* heading = new QLabel(title);
        heading->setStyleSheet("color:rgb(198,213,210);font-weight:bold;");
        column->addWidget(heading);
        row = new QHBoxLayout;
        row->setSpacing(6);
        column->addLayout(row);
    }
    template <typename W>
    W* add(W* widget, const QString& caption) {
        row->addWidget(captioned(widget, caption));
        return widget;
    }
    // Called after the last add: the stretch takes the spare width so the widgets stay packed to
    // the left.
    void finish() { row->addStretch(1); }

private:
    QHBoxLayout* row;
};

// A left-button release at (3, 3) with no press before it; main uses it to start the flash of the
// buttons in flash_later.
void release(QWidget* target) {
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(3, 3), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Each state is a separate widget; the two colour cases call init with the same arguments and
// differ only in whether they start checked.
QWidget* check_boxes() {
    auto* s = new section("qv::checkbox");
    s->add(new qv::checkbox("Loop", nullptr, false), "unchecked");
    s->add(new qv::checkbox("Loop", nullptr, true), "checked");
    s->add(new qv::checkbox("Loop", nullptr, false), "disabled")->setEnabled(false);
    s->add(new qv::checkbox("Loop", nullptr, true), "disabled, checked")->setEnabled(false);
    auto* red = s->add(new qv::checkbox("Colour", nullptr, false), "colour indicator");
    red->init(4, QColor(200, 60, 40, 255), QString(), QString(), QColor(198, 213, 210));
    auto* red_on = s->add(new qv::checkbox("Colour", nullptr, true), "colour, checked");
    red_on->init(4, QColor(200, 60, 40, 255), QString(), QString(), QColor(198, 213, 210));
    s->finish();
    return s;
}

// Each radio sits in its own captioned box, so they have different parents and Qt's
// auto-exclusivity does not uncheck one checked radio when another is checked.
QWidget* radios_and_labels() {
    auto* s = new section("qv::radio, qv::label, qv::clickable_label");
    s->add(new qv::radio("Rotate"), "unchecked");
    s->add(new qv::radio("Pingpong"), "checked")->setChecked(true);
    s->add(new qv::radio("Once"), "disabled")->setEnabled(false);
    auto* off_checked = s->add(new qv::radio("Once"), "disabled, checked");
    off_checked->setChecked(true);
    off_checked->setEnabled(false);
    s->add(new qv::label("Images per row:"), "label");
    s->add(new qv::clickable_label("Open folder", true), "clickable label");
    s->finish();
    return s;
}

// Fixed widths keep the row inside the window; the twelve repeated lines overflow the 70 px text
// edit so its scroll bar is drawn.
QWidget* fields() {
    auto* s = new section("qv::lineedit, qv::textedit, qv::combobox");
    s->add(new qv::lineedit("36"), "line edit")->setFixedWidth(90);
    auto* selected = s->add(new qv::lineedit("selected"), "selection");
    selected->setFixedWidth(90);
    // selectAll makes the selection colours visible in the screenshot.
    selected->selectAll();
    auto* off = s->add(new qv::lineedit("disabled"), "disabled");
    off->setFixedWidth(90);
    off->setEnabled(false);
    auto* text = s->add(new qv::textedit(QString("A text edit with dark scroll bars.\n").repeated(12)), "text edit");
    text->setFixedSize(190, 70);
    auto* combo = s->add(new qv::combobox(true), "combo box");
    combo->addItems({"English", "Deutsch"});
    combo->setFixedWidth(110);
    auto* combo_off = s->add(new qv::combobox(true), "disabled");
    combo_off->addItems({"English"});
    combo_off->setFixedWidth(110);
    combo_off->setEnabled(false);
    s->finish();
    return s;
}

// make fixes the size: 32 x 28 for an icon-only button with empty text, 86 x 28 otherwise. States
// that normally need input, pressed and hover, are set directly with setDown and WA_UnderMouse.
QWidget* dark_buttons(const QString& icon) {
    auto* s = new section("qv::button_dark");
    const auto make = [&](const QString& text, const QString& caption) {
        auto* b = s->add(new qv::button_dark(text), caption);
        b->setFixedSize(text.isEmpty() ? 32 : 86, 28);
        return b;
    };
    make("Export", "normal");
    make("Export", "pressed")->setDown(true);
    auto* checked = make("Export", "checked");
    checked->setCheckable(true);
    checked->setChecked(true);
    make("Export", "disabled")->setEnabled(false);
    make("Header", "header")->set_type("header");
    auto* header_down = make("Header", "header pressed");
    header_down->set_type("header");
    header_down->setDown(true);
    make("", "icon")->set_icon(icon, -1, -1, icon_light, icon_grey);
    auto* hover = make("", "icon, hover");
    hover->set_icon(icon, -1, -1, icon_light, icon_grey);
    // Forces the hover look although no mouse is over the offscreen window.
    hover->setAttribute(Qt::WA_UnderMouse, true);
    auto* icon_off = make("", "icon, disabled");
    icon_off->set_icon(icon, -1, -1, icon_light, icon_grey);
    icon_off->setEnabled(false);
    auto* framed = make("", "frame when checked");
    framed->set_icon(icon, -1, -1, icon_light, icon_grey);
    framed->setCheckable(true);
    framed->setChecked(true);
    framed->set_style(true, false, false, false);
    auto* left = make("Load", "icon left, padding");
    left->set_icon(icon, 6, -1, icon_light, icon_grey);
    left->set_extra_padding(10);
    make("Reset", "text colour")->set_text_color(qv::make_argb(255, 230, 170, 60));
    s->finish();
    return s;
}

QWidget* faders() {
    auto* s = new section("qv::fader_normal_vertical, qv::fader_normal_vertical_texts");
    // The pairs hold a double and a C string; the double is passed to the fader as its start
    // value.
    for (const auto& [value, caption] : {std::pair{0.0, "minimum"}, {50.0, "centre"}, {100.0, "maximum"}})
        s->add(new qv::fader_normal_vertical(0, 100, value, false, true), caption);
    s->add(new qv::fader_normal_vertical(1, 1000, 30, true, false), "log, no mark");
    s->add(new qv::fader_normal_vertical_texts(0, 10, 7, false, true, "+12", "-12"), "with texts");
    s->add(new qv::fader_normal_vertical_texts(0, 10, 2, false, false, "dB", ""), "text above");
    s->finish();
    return s;
}

// `flash_later` receives the buttons to release just before the screenshot (a flash lasts 200 ms).
QWidget* small_buttons(std::vector<QWidget*>& flash_later) {
    // The flashing buttons are only collected here; main releases them after the settle loop, just
    // before the grab, so the 200 ms flash is still on when the window is captured.
    auto* s = new section("qv::button_toggle, qv::button_toggle_switch, qv::button, qv::button_html, qv::button_custom");
    const auto toggle = [&](bool checked, const QString& caption) {
        auto* b = s->add(new qv::button_toggle(nullptr, false, QRect()), caption);
        b->setText("Play");
        b->setFixedSize(60, 28);
        b->setChecked(checked);
        return b;
    };
    auto* first = toggle(false, "toggle");
    // The checked toggle joins the group of the first one.
    toggle(true, "toggle, checked")->join_group(*first);
    auto* off = s->add(new qv::button_toggle_switch(":/gui/fold_open.png", ":/gui/fold_closed.png"), "switch");
    off->setFixedSize(15, 15);
    auto* on = s->add(new qv::button_toggle_switch(":/gui/fold_open.png", ":/gui/fold_closed.png"), "switch, checked");
    on->setFixedSize(15, 15);
    on->setChecked(true);

    s->add(new qv::button("Apply"), "button")->setFixedSize(60, 28);
    auto* flashing = s->add(new qv::button("Apply"), "flashing");
    flashing->setFixedSize(60, 28);
    flash_later.push_back(flashing);
    auto* framed = s->add(new qv::button(nullptr, QRect(0, 0, 56, 24)), "flashing, frame");
    framed->setText("Apply");
    framed->setFixedSize(60, 28);
    flash_later.push_back(framed);

    s->add(new qv::button_html("<span style='color:#c6d5d2'>HTML <b>face</b></span>"), "html");
    auto* custom = s->add(new qv::button_custom, "custom");
    custom->setFixedSize(28, 28);
    // The paint function captures the button itself to size its circle, inset 4 px from each edge.
    custom->paint_function = [custom](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(129, 136, 133));
        p.setPen(Qt::NoPen);
        p.drawEllipse(custom->rect().adjusted(4, 4, -4, -4));
    };
    // A second custom button shows how one without a paint_function draws.
    s->add(new qv::button_custom, "custom, no painter")->setFixedSize(28, 28);
    s->finish();
    return s;
}

// Two fold boxes in one host of fixed size; the open one gets an 80 px row and the folded one a 30
// px row.
QWidget* fold_boxes() {
    auto* s = new section("qv::widget_fold_compat");
    auto* host = new QWidget;
    host->setFixedSize(300, 110);
    // One section a row: folding sets the height of the section's whole row.
    auto* grid = new stk::qt::layout(host, 1, false);
    const auto fold = [grid](const QString& title, bool with_checkbox, bool folded) {
        auto* box = new qv::widget_fold_compat(title, with_checkbox, 25);
        box->content_layout->add(new qv::checkbox("Content of " + title), stk::qt::property::row_height(22));
        grid->add(box, stk::qt::property::row_height(folded ? 30 : 80));
        if (folded)
            stk::qt::delayed_call(0, box, [box] { box->findChild<qv::button_toggle_switch*>()->click(); });
        return box;
    };
    fold("Auto-spin", true, false);
    fold("Zoom", false, true);
    s->add(host, "open, with check box / folded");
    s->finish();
    return s;
}

QWidget* container_and_box() {
    auto* s = new section("lfgui::qt_hybrid, qv::message_box");
    auto* panel = new lfgui::qt_hybrid(nullptr);
    panel->setFixedSize(260, 90);
    // The paint callback fills the panel dark and draws a 1 px border; adjusted(0, 0, −1, −1)
    // keeps the right and bottom lines inside the rect.
    panel->paint_callbacks.emplace(0, [panel](QPainter& p) {
        p.fillRect(panel->rect(), QColor(36, 36, 36));
        p.setPen(QColor(99, 99, 99));
        p.drawRect(panel->rect().adjusted(0, 0, -1, -1));
    });
    lfgui::qt_hybrid_child header;
    header.widget = new qv::label("Header bar, full width, 30 px");
    header.widget->setStyleSheet("background:rgb(60,62,61);color:rgb(198,213,210);");
    header.width_rel = 1.0f;
    header.height_px = 30;
    panel->add_child(header);
    lfgui::qt_hybrid_child corner;
    corner.widget = new qv::button_dark("x");
    corner.x_px = -32, corner.x_rel = 1.0f, corner.y_px = 45, corner.width_px = 23, corner.height_px = 22;
    panel->add_child(corner);
    lfgui::qt_hybrid_child centred;
    centred.widget = new qv::button_dark("centred");
    centred.x_rel = 0.4f, centred.y_rel = 0.7f, centred.width_px = 80, centred.height_px = 24;
    centred.anchor_x = -0.5f, centred.anchor_y = -0.5f;
    panel->add_child(centred);
    s->add(panel, "placed children");

    // The message box as it shows, rendered into a picture (the static functions run it modally).
    qv::message_box box(QMessageBox::Critical, "Error", "The output width is not a number.", QMessageBox::NoButton,
                        nullptr);
    // prepare adds Ok and Cancel with Ok as default; adjustSize then sizes the box to its contents
    // so grab captures it whole without showing or running it, and the pixmap is taken while box
    // is still in scope.
    qv::message_box::prepare(box, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    box.adjustSize();
    auto* picture = new QLabel;
    picture->setPixmap(box.grab());
    s->add(picture, "critical, Ok default");
    s->finish();
    return s;
}

}  // namespace

// Exits with 2 on a wrong argument count and 1 when the screenshot cannot be written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <screenshot.png>\n", argv[0]);
        return 2;
    }
    // Never destroyed: destroying it on the offscreen platform leaves objects the leak checker reports.
    new QApplication(argc, argv);
    load_fonts();
    QTemporaryDir folder;
    const QString icon = write_plus_icon(folder);

    // Named so the style sheet's id selector gives only this window the dark background, while *
    // sets the text colour of every widget inside.
    QWidget window;
    window.setObjectName("gallery");
    // As the application's windows do: the dark background, and light text for what sets no colour.
    window.setStyleSheet("QWidget#gallery{background-color:rgb(47,47,47);}*{color:rgb(198,213,210);}");
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(10);
    std::vector<QWidget*> flash_later;
    for (QWidget* part : {check_boxes(), radios_and_labels(), fields(), dark_buttons(icon), small_buttons(flash_later),
                          faders(), fold_boxes(), container_and_box()})
        column->addWidget(part);
    // The window is never put on screen, but show() still polishes and lays out its widgets so
    // grab can paint them.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    // Lets the fold boxes fit and fold, and every widget lay out.
    QEventLoop settle;
    QTimer::singleShot(100, &settle, &QEventLoop::quit);
    settle.exec();
    // Starts each flash only now, after the settle loop, so it is still showing at the grab below.
    for (QWidget* button : flash_later)
        release(button);

    const QString path = QString::fromLocal8Bit(argv[1]);
    // grab renders the window offscreen; save picks the file format from the path's suffix.
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "qv_widget_gallery: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("widget gallery: %s\n", qPrintable(path));
    return 0;
}
