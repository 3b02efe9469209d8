#include <qv/image/formats/format_structure.h>

#include <qv/image/formats/bmp_structure.h>
#include <qv/image/formats/dds_structure.h>
#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/exr_structure.h>
#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/fixed_picture_structure.h>
#include <qv/image/formats/gif_structure.h>
#include <qv/image/formats/halo_cut_structure.h>
#include <qv/image/formats/ico_structure.h>
#include <qv/image/formats/iff_structure.h>
#include <qv/image/formats/jpeg2000_structure.h>
#include <qv/image/formats/mng_structure.h>
#include <qv/image/formats/netpbm_structure.h>
#include <qv/image/formats/pcx_structure.h>
#include <qv/image/formats/pfm_structure.h>
#include <qv/image/formats/psd_structure.h>
#include <qv/image/formats/radiance_structure.h>
#include <qv/image/formats/sgi_structure.h>
#include <qv/image/formats/sun_raster_structure.h>
#include <qv/image/formats/targa_structure.h>
#include <qv/image/formats/wbmp_structure.h>
#include <qv/image/formats/webp_structure.h>
#include <qv/image/formats/x11_picture_structure.h>
#include <qv/image/inflated_by_exiftool.h>

namespace qv {

std::string format_damage(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size) {
    std::string damage;
    switch (fif) {
    case FIF_JPEG:
    case FIF_PNG:
    case FIF_TIFF: return structure_damage(data, size);  // told by their signatures, as FreeImage tells them
    case FIF_BMP: damage = bmp_damage(data, size); break;
    case FIF_PSD: damage = psd_damage(data, size); break;
    case FIF_WEBP: damage = webp_damage(data, size); break;
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW: damage = netpbm_damage(data, size); break;
    case FIF_GIF: damage = gif_damage(data, size); break;
    case FIF_TARGA: damage = targa_damage(data, size); break;
    case FIF_PCX: damage = pcx_damage(data, size); break;
    case FIF_ICO: damage = ico_damage(data, size); break;
    case FIF_SGI: damage = sgi_damage(data, size); break;
    case FIF_RAS: damage = sun_raster_damage(data, size); break;
    case FIF_XPM: damage = xpm_damage(data, size); break;
    case FIF_XBM: damage = xbm_damage(data, size); break;
    case FIF_WBMP: damage = wbmp_damage(data, size); break;
    case FIF_IFF: damage = iff_damage(data, size); break;
    case FIF_KOALA: damage = koala_damage(data, size); break;
    case FIF_PCD: damage = photo_cd_damage(data, size); break;
    case FIF_CUT: damage = halo_cut_damage(data, size); break;
    case FIF_DDS: damage = dds_damage(data, size); break;
    case FIF_HDR: damage = radiance_damage(data, size); break;
    case FIF_PFM: damage = pfm_damage(data, size); break;
    case FIF_EXR: damage = exr_damage(data, size); break;
    case FIF_J2K:
    case FIF_JP2: damage = jpeg2000_damage(data, size); break;
    case FIF_MNG:
    case FIF_JNG:  // ExifTool inflates their chunks as a PNG's
        damage = mng_damage(data, size);
        if (damage.empty())
            damage = inflation_damage(data, size);
        break;
    default: break;
    }
    return refusal(damage);
}

}  // namespace qv
