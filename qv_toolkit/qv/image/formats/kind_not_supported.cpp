/*
 * Maps a FreeImage format to its own check of whether the file is an unsupported kind. The checks
 * for JPEG, PCX and BMP return a bare description, which clause_of wraps with
 * not_supported_clause. The others return a finished clause, and formats with no check get an
 * empty string.
 */
#include <qv/image/formats/kind_not_supported.h>

#include <qv/image/formats/bmp_newer_headers.h>
#include <qv/image/formats/jpeg2000_structure.h>
#include <qv/image/formats/jpeg_processes.h>
#include <qv/image/formats/pcx_structure.h>
#include <qv/image/formats/psd_structure.h>
#include <qv/image/formats/sgi_structure.h>
#include <qv/image/formats/sun_raster_structure.h>
#include <qv/image/formats/targa_structure.h>
#include <qv/image/formats/x11_picture_structure.h>
#include <qv/image/tiff/tiff_in_memory.h>

namespace qv {

namespace {

// The clause of a kind told by what it is ("a BMP holding a JPEG"); none for none.
std::string clause_of(const std::string& kind) {
    // An empty kind stays empty so that callers can test for "supported" with empty(), rather than
    // receiving "it is , a kind…".
    return kind.empty() ? kind : not_supported_clause(kind);
}

}  // namespace

std::string kind_not_supported(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size) {
    switch (fif) {
    case FIF_RAS: return sun_raster_kind_not_supported(data, size);
    case FIF_SGI: return sgi_kind_not_supported(data, size);
    case FIF_TIFF: return tiff_kind_not_supported(data, size);
    case FIF_TARGA: return targa_kind_not_supported(data, size);
    // Both JPEG 2000 forms share one check, which reads either a bare codestream or a JP2 file.
    case FIF_J2K:
    case FIF_JP2: return jpeg2000_kind_not_supported(data, size);
    case FIF_XPM: return xpm_kind_not_supported(data, size);
    case FIF_PSD: return psd_kind_not_supported(data, size);
    case FIF_JPEG: return clause_of(jpeg_unsupported_process(data, size));
    case FIF_PCX: return clause_of(pcx_kind_not_supported(data, size));
    case FIF_BMP: return clause_of(bmp_unsupported_kind(data, size));
    default: return {};
    }
}

std::string not_supported_clause(const std::string& what) {
    // For example, "a lossless JPEG" becomes "it is a lossless JPEG, a kind of picture that is not
    // supported".
    return "it is " + what + ", a kind of picture that is not supported";
}

}  // namespace qv
