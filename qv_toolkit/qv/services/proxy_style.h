#pragma once
// The application's style: the platform's own, with settable tool-tip delays.
//
//     auto* style = new qv::proxy_style;
//     style->set_tooltip_delay(2000);
//     QApplication::setStyle(style);  // the application owns it
#include <QProxyStyle>

namespace qv {

class proxy_style : public QProxyStyle {
    Q_OBJECT
public:
    // Starts with the delays of the application's current style.
    proxy_style();
    ~proxy_style() override;

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* return_data = nullptr) const override;

public slots:
    // How long the pointer rests before a tool tip shows, in milliseconds.
    void set_tooltip_delay(int milliseconds);
    // For how long after a tool tip the next one shows without that delay, in milliseconds.
    void set_tooltip_cooldown(int milliseconds);

private:
    int tooltip_delay;
    int tooltip_cooldown;
};

}  // namespace qv
