#pragma once
// A tile of the hotspot editor's strip: the hotspot's id in a rounded box, framed white while its
// hotspot is the selected one; a release on it runs its click action.
#include <QWidget>

#include <functional>

class rotavue_hotspot : public QWidget {
    Q_OBJECT
public:
    // Made without a parent at 25 x 19 pixels; inserting it into the strip's layout parents it.
    rotavue_hotspot(int hotspot_id, bool selected);
    ~rotavue_hotspot() override;

    int hotspot_id;
    bool selected;
    // Run on a mouse release on the tile, for any button; empty until the strip sets it.
    std::function<void()> click_action;

protected:
    // Runs the click action and repaints; the release stays with the tile (it never reaches
    // the strip, whose own release clears the selection).
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
