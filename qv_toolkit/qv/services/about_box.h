#pragma once
// The toolkit's about box: a header strip with the product logo, the version, the web site, a
// link to the list of libraries used, and the legal notice with the build id.
//
//     qv::dialog_about about(this, false);
//     about.default_3rdparty_libs(true, true);
//     about.exec_centered_on(this);
#include <QDialog>
#include <functional>

namespace qv {

class dialog_about : public QDialog {
    Q_OBJECT
public:
    // The logo is the image named by the string store's "image_logo", else ":/images/logo.png".
    // `unused` is accepted for callers of the older form and does nothing.
    dialog_about(QWidget* parent, bool unused = false);
    ~dialog_about() override;

    // Centres the box on `widget` when it then lies wholly on the primary screen (else it
    // keeps its place), runs it modally and returns the result of exec().
    int exec_centered_on(QWidget* widget);

    // Makes the library link list Qt, ExifTool (with `exiftool`) and the image libraries
    // FreeImage, Little CMS and LibRaw (with `image_libraries`).
    void default_3rdparty_libs(bool exiftool, bool image_libraries);

    // Run by the library link with the box as the parent of what it shows; empty: nothing.
    std::function<void(QWidget*)> show_lib_info;
};

}  // namespace qv
