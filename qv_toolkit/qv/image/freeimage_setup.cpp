/*
 * Sets up FreeImage and Little CMS once per process: image_freeimage::init installs the two error
 * handlers, registers Qt resources and arranges deinitialisation at exit. It also registers the
 * RAW loader plugin with a callback that decodes a camera file's embedded preview through
 * load_main_picture. FreeImage messages go to a thread_local chain of freeimage_messages_heard
 * listeners; the innermost listener on the calling thread collects them and decides whether they
 * are also printed.
 */
#include <qv/image/freeimage_setup.h>
#include <qv/image/formats/format_structure.h>
#include <qv/image/formats/image_format.h>
#include <qv/image/formats/kind_not_supported.h>
#include <qv/image/freeimage_parts_load.h>
#include <qv/image/image_freeimage.h>
#include <qv/image/log_line.h>

#include <raw_loader/plugin_raw.h>

#include <QFileInfo>
#include <QtGlobal>

#include <cstdlib>
#include <mutex>

// Outside any namespace: Q_INIT_RESOURCE declares the resource's registration function.
static void init_qv_image_resources() {
    Q_INIT_RESOURCE(qv_image);
}

namespace qv {

std::string freeimage_error_text(int fif, const char* message) {
    const char* name = fif == FIF_UNKNOWN ? nullptr : FreeImage_GetFormatFromFIF(static_cast<FREE_IMAGE_FORMAT>(fif));
    std::string text = "FreeImage Error (fif=";
    text += std::to_string(fif);
    text += ", format=";
    text += name ? name : "Unknown";
    text += " Format): '";
    text += message ? message : "";
    text += "'";
    return text;
}

std::string lcms_error_text(cmsUInt32Number code, const char* text) {
    std::string line = "LCMS2 Error (";
    line += std::to_string(code);
    line += "): ";
    line += text ? text : "";
    return line;
}

namespace {

// Points to the innermost listener on this thread. Each listener keeps the one it replaced in
// outer_ and restores it when destroyed, so scoped listeners, which end in reverse order, unwind
// the chain correctly.
thread_local freeimage_messages_heard* listener = nullptr;

}  // namespace

freeimage_messages_heard::freeimage_messages_heard(bool printed) : outer_(listener), printed_(printed) {
    listener = this;
}

freeimage_messages_heard::~freeimage_messages_heard() {
    listener = outer_;
}

void FreeImageErrorHandler(FREE_IMAGE_FORMAT fif, const char* message) {
    // The message is printed when no listener is active or when the innermost listener asked for
    // printing; with printed false it is only collected.
    if (!listener || listener->printed_) {
        log_line(stderr, "");
        log_line(stderr, freeimage_error_text(fif, message));
    }
    if (listener) {
        // Messages "a" then "b" leave text_ as "a; b"; a null message still adds a separator
        // followed by nothing.
        if (!listener->text_.empty())
            listener->text_ += "; ";
        listener->text_ += message ? message : "";
    }
}

void LCMS2ErrorHandler(cmsContext, cmsUInt32Number code, const char* text) {
    log_line(stderr, lcms_error_text(code, text));
}

void init_image_resources() {
    static std::once_flag once;
    std::call_once(once, init_qv_image_resources);
}

FREE_IMAGE_FORMAT raw_format() {
    return raw_loader::format_id();
}

FREE_IMAGE_FORMAT raw_format_by_name(const QString& path) {
    return raw_loader::is_raw_extension(QFileInfo(path).suffix().toLower().toStdString()) ? raw_format()
                                                                                            : FIF_UNKNOWN;
}

namespace {

// A camera file's preview, decoded as every photograph is: in a format that is taken, its pixels
// only once its structure is found sound, and its main picture alone. A preview that is itself a
// camera file is not decoded: its own preview would be decoded in turn, and so on.
FIBITMAP* decode_embedded_picture(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size, int flags) {
    // Refusing the RAW format stops a preview that is itself a camera file from recursing through
    // the plugin again.
    if (fif == raw_format() || !format_taken(fif))
        return nullptr;
    // Only a pixel decode checks the file's structure first; a header-only load skips the damage
    // and support checks.
    if ((flags & FIF_LOAD_NOPIXELS) != FIF_LOAD_NOPIXELS &&
        (!format_damage(fif, data, size).empty() || !kind_not_supported(fif, data, size).empty()))
        return nullptr;
    const freeimage_memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(data), DWORD(size)));
    return load_main_picture(fif, memory.get(), data, size, flags).release();
}

}  // namespace

void image_freeimage::init() {
    static std::once_flag once;
    std::call_once(once, [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(FreeImageErrorHandler);
        cmsSetLogErrorHandler(LCMS2ErrorHandler);
        raw_loader::register_plugin(decode_embedded_picture);
        init_image_resources();
        std::atexit([] { FreeImage_DeInitialise(); });
    });
}

}  // namespace qv
