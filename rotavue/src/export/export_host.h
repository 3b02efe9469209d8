#pragma once
// What the export road asks of the window that runs it: the folder dialog, the one notice, the
// busy overlay and its event processing, and the settings it stores. Tests drive the road with a
// host of their own, without a window.
#include <QString>
#include <QVariant>

#include <functional>

namespace spin_export {

class export_host {
public:
    virtual ~export_host() = default;

    // "Ask": the folder to export to, starting at `start_folder`; empty when the user cancelled.
    virtual QString choose_folder(const QString& start_folder) = 0;

    // An information the export goes on after (the zoom buttons were switched off).
    virtual void notice(const QString& text) = 0;

    // The folder is chosen and the photographs come next: show that the export works.
    virtual void busy() = 0;

    // Called after each photograph and once before the viewer is written, so the window can
    // repaint and handle its events.
    virtual void progress() = 0;

    // Writes a settings key ("path_save") at once.
    virtual void store_setting(const QString& key, const QVariant& value) = 0;

    // Reads a counter of the settings ("rotavue_id") as the settings stand now and writes at once
    // what `next` makes of it, in one step that no other program's write comes between (another
    // program may export from the same settings). A counter never goes back: what this program
    // counted while the settings could not be saved counts on from the file's count where that is
    // higher. Where that step can't be had now, `next` is not called and the answer says why, as a
    // clause; empty when done.
    [[nodiscard]] virtual QString update_counter(const QString& key,
                                                 const std::function<QVariant(const QVariant& now)>& next) = 0;

    // The single-use export folder override was taken; the next export must not see it.
    virtual void folder_override_used() = 0;
};

}  // namespace spin_export
