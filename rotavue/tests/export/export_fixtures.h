#pragma once
// Small photographs made in code for the export's tests, a host that records what the export
// asks of its window, and a request with the option panel's usual values.
#include "export/export_host.h"
#include "export/export_request.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace export_fixtures {

// A folder for one test, removed with it.
class scratch {
public:
    scratch();
    QString path(const QString& name = QString()) const;  // ends in "/" for an empty name

private:
    QTemporaryDir dir_;
};

// A JPEG of one colour with the Adobe RGB profile and camera tags (Make, Model, Artist).
void write_tagged_jpeg(const QString& path, QSize size, QColor colour);
// A JPEG of fine grain around the colour (it compresses little, as a camera photograph), with
// the same profile and tags.
void write_grainy_jpeg(const QString& path, QSize size, QColor colour);
// A PNG of one colour whose every pixel has the given alpha.
void write_png(const QString& path, QSize size, QColor colour, int alpha = 255);
// A PNG with 16 bits per channel.
void write_png16(const QString& path, QSize size, QColor colour);

// The colour in the middle of an image file (Qt's reader); black when it can't be read.
QColor centre_colour(const QString& path);
QSize image_size(const QString& path);
bool same_colour(QColor a, QColor b, int tolerance = 6);
QByteArray file_bytes(const QString& path);
// The files below a folder, relative paths, sorted.
QStringList files_below(const QString& folder);
// The same files with their bytes: what a folder held, to compare with what it holds later.
std::map<QString, QByteArray> snapshot(const QString& folder);

// Two versions of a file made of two pictures, each followed by bytes of its own, as a phone's
// motion photo carries its video after the picture: `tail_size` bytes longer than the longer
// picture, and of one length, so a version written over the other without truncating leaves
// nothing of it. A read that mixes them, or stops in the tail, still decodes whole. The first
// version is left at `path`.
std::array<QByteArray, 2> versions_with_tails(const QString& path, std::array<QByteArray, 2> pictures, int tail_size);
// The same of two PNGs of `size`, in the colour and in a darker one.
std::array<QByteArray, 2> png_versions_with_tails(const QString& path, QSize size, QColor colour, int tail_size);

// The one hotspot icon that the central description in `image_folder` carries, as bytes; empty
// when it carries none, or more than one.
QByteArray described_icon(const QString& image_folder);

// Whether the file is a whole picture: it decodes, and the decoder met neither its end too early
// nor corrupt data.
bool is_whole_picture(const QString& path);

// Tags as ExifTool reads them back.
std::map<std::string, std::string> tags_of(const QString& path);

// ExifTool's command line, not the bridge, as a witness of text tags: sets each tag to exactly
// these bytes (read from a file, so that no escaping is involved) ...
void set_text_tags(const QString& path, const std::map<std::string, std::string>& tags);
// ... and gives the named tags' values as its JSON output reports them (absent ones left out).
std::map<std::string, std::string> text_tags_of(const QString& path, const std::vector<std::string>& names);

// Answers the folder dialog with `folder_answer` and records every call.
class recording_host : public spin_export::export_host {
public:
    QString folder_answer;
    QStringList asked_from;
    QStringList notices;
    int busy_calls = 0;
    int progress_calls = 0;
    int overrides_used = 0;
    std::map<QString, QVariant> stored;
    QString refuse_updates;  // where set, update_counter answers it and reads and writes nothing

    QString choose_folder(const QString& start_folder) override;
    void notice(const QString& text) override;
    void busy() override;
    void progress() override;
    void store_setting(const QString& key, const QVariant& value) override;
    // Reads from `stored` as well.
    QString update_counter(const QString& key, const std::function<QVariant(const QVariant&)>& next) override;
    void folder_override_used() override;
};

// One row of `photos`, starting at the first, preview box 200 × 200, full-size box 300 × 300,
// every button on, distance 20, speed 4, no delay, name "spin", location "Ask".
spin_export::export_request request_for(const QStringList& photos);

}  // namespace export_fixtures
