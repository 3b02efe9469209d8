#pragma once
// The one-time set-up of FreeImage and Little CMS, and the two error handlers that print
// their messages on standard error.
#include <FreeImage.h>
#include <lcms2.h>

#include <string>

class QString;

namespace qv {

// "FreeImage Error (fif=N, format=NAME Format): 'message'", after an empty line.
void FreeImageErrorHandler(FREE_IMAGE_FORMAT fif, const char* message);
// "LCMS2Error (code): text".
void LCMS2ErrorHandler(cmsContext context, cmsUInt32Number code, const char* text);

// While it lives, hears what FreeImage reports on this thread besides printing it: a decoder's
// warnings (a file cut short, corrupt data) arrive here although the decode still gives a
// picture. Thread-safe, as every decode runs on its caller's thread; the innermost one hears.
// One made with `printed` false keeps them from the console: a second try at a file that says
// again what the first said.
class freeimage_messages_heard {
public:
    explicit freeimage_messages_heard(bool printed = true);
    ~freeimage_messages_heard();
    freeimage_messages_heard(const freeimage_messages_heard&) = delete;
    freeimage_messages_heard& operator=(const freeimage_messages_heard&) = delete;

    // The messages so far, joined by "; "; empty when there were none.
    const std::string& text() const { return text_; }

private:
    friend void FreeImageErrorHandler(FREE_IMAGE_FORMAT fif, const char* message);
    freeimage_messages_heard* outer_;
    bool printed_;
    std::string text_;
};

// The lines the two handlers print, for the handlers and their tests.
std::string freeimage_error_text(int fif, const char* message);
std::string lcms_error_text(cmsUInt32Number code, const char* text);

// Registers the library's resources (":/data/icc/AdobeRGB1998.icc", ":/images/no_preview.png")
// once; init() does it too. Storages that read ":/..." paths through Qt call it first.
void init_image_resources();

// The format number of our camera RAW format (registered by image_freeimage::init).
FREE_IMAGE_FORMAT raw_format();

// The format a file is tried as before its contents are asked: our RAW format when its suffix is
// a camera file's (FreeImage would take DNG, NEF and CR2 for TIFF), else FIF_UNKNOWN. The caller
// still validates the contents against it.
FREE_IMAGE_FORMAT raw_format_by_name(const QString& path);

}  // namespace qv
