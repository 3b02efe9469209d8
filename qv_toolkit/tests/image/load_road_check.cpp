// Loads photographs as the load road's fuzzing loads its inputs (qv_toolkit/fuzz/load_road.h): the
// size its header gives without its pixels (the first photograph's road), and the whole load, as
// the export loads a photograph. Not a test: the picture sweep (scripts/picture_sweep.py) asks it
// of every file it writes.
//
// Usage: qv_image_load_road_check <file> ...
// One line a file, tab-separated: the file, "loaded" or "refused", the loaded picture's size, the
// header's size ("none" where the header alone does not tell it), and where the load contradicts
// itself, what it says.
#include "../../fuzz/load_road.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string>

namespace {

std::string size_text(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> ...\n", argv[0]);
        return 2;
    }
    load_road::prepare();
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: can't be read\n", argv[i]);
            status = 1;
            continue;
        }
        QByteArray input = file.readAll();
        // The byte that names its suffix; one the road does not list names none: its contents
        // tell the format, as they do for a file without a suffix.
        const std::string suffix = QFileInfo(path).suffix().toLower().toStdString();
        input.append(char(load_road::byte_naming(suffix).value_or(*load_road::byte_naming(""))));
        const load_road::outcome loaded =
            load_road::load(reinterpret_cast<const unsigned char*>(input.constData()), std::size_t(input.size()));
        std::printf("%s\t%s\t%s\t%s\t%s\n", argv[i], loaded.loaded ? "loaded" : "refused",
                    loaded.loaded ? size_text(loaded.size).c_str() : "-",
                    loaded.stored ? size_text(*loaded.stored).c_str() : "none",
                    load_road::contradiction(loaded).c_str());
    }
    return status;
}
