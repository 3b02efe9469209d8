#pragma once
// The colours a picture shows, as a user's viewer shows them: ImageMagick converts it to sRGB
// through the profile it carries (one without a profile is taken as sRGB) and reads a pixel. The
// program tests of colour profiles judge every exported picture so, against its photograph.
#include "fixtures.h"

#include <QPointF>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <vector>

namespace app_test {

// Debian's icc-profiles-free.
inline const QString srgb_profile = QStringLiteral("/usr/share/color/icc/sRGB.icc");

// ImageMagick's `convert` with these arguments; its standard output, or nothing (and a failure of
// the test) when it failed.
inline std::optional<QByteArray> convert(const QStringList& arguments) {
    return fixtures::tool_output(QStringLiteral("convert"), arguments);
}

// 8 bits a channel; -1 where it could not be read.
struct rgba {
    int red = -1, green = -1, blue = -1, alpha = -1;
};

inline std::ostream& operator<<(std::ostream& out, const rgba& c) {
    return out << c.red << "/" << c.green << "/" << c.blue << " alpha " << c.alpha;
}

// Colour and transparency each within `tolerance`. A wholly transparent pixel shows no colour:
// two of them are alike whatever colour they carry.
inline bool near(const rgba& a, const rgba& b, int tolerance) {
    if (a.red >= 0 && b.red >= 0 && a.alpha == 0 && b.alpha == 0)
        return true;
    return a.red >= 0 && b.red >= 0 && std::abs(a.red - b.red) <= tolerance &&
           std::abs(a.green - b.green) <= tolerance && std::abs(a.blue - b.blue) <= tolerance &&
           std::abs(a.alpha - b.alpha) <= tolerance;
}

// How a picture is looked at.
struct looked_at {
    QPointF where{0.5, 0.5};  // the pixel, as fractions of the width and the height
    bool over_white = false;  // laid over white first, as a JPEG of it is
};

// The colours the picture shows at each of `looks`, converted to sRGB through the profile the
// file carries, with their transparency (255 where it has none): one look at the file's size and
// one at all its pixels, each an ImageMagick process. -1 where they could not be read.
inline std::vector<rgba> shown_colours(const QString& path, const std::vector<looked_at>& looks) {
    std::vector<rgba> shown(looks.size());
    const std::optional<QByteArray> size = convert({path + "[0]", "-format", "%w %h", "info:"});
    const QStringList wh = QString::fromLatin1(size.value_or("")).split(' ');
    if (wh.size() != 2)
        return shown;
    QStringList arguments;
    for (const looked_at& look : looks) {
        const int x = std::min(int(look.where.x() * wh[0].toInt()), wh[0].toInt() - 1);
        const int y = std::min(int(look.where.y() * wh[1].toInt()), wh[1].toInt() - 1);
        arguments << "(" << path + "[0]" << "-profile" << srgb_profile;
        if (look.over_white)
            arguments << "-background" << "white" << "-flatten";
        arguments << "-colorspace" << "sRGB" << "-alpha" << "set" << "-crop" << QStringLiteral("1x1+%1+%2").arg(x).arg(y)
                  << "+repage" << ")";
    }
    arguments << "-depth" << "8" << "txt:-";
    const std::optional<QByteArray> text = convert(arguments);
    // One pixel a picture, in the order of the looks: "0,0: (R,G,B,A)  #RRGGBBAA  srgba(...)".
    const QRegularExpression pixel(QStringLiteral("^0,0: \\((\\d+),(\\d+),(\\d+),(\\d+)\\)"),
                                   QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator m = pixel.globalMatch(QString::fromLatin1(text.value_or("")));
    for (rgba& colour : shown) {
        if (!m.hasNext())
            break;
        const QRegularExpressionMatch found = m.next();
        colour = {found.captured(1).toInt(), found.captured(2).toInt(), found.captured(3).toInt(), found.captured(4).toInt()};
    }
    return shown;
}

// The colour the picture shows at `look.where`, as shown_colours.
inline rgba shown_colour(const QString& path, looked_at look = {}) {
    return shown_colours(path, {look}).front();
}

}  // namespace app_test
