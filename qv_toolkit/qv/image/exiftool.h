#pragma once
// The bridge to ExifTool, which reads and writes all photo metadata: one ExifTool child for the
// whole run, kept open in its stay-open argument-file mode. Each request with its answer is one
// exclusive exchange under the bridge's mutex, from whichever thread asks.
#include <qv/image/child_process.h>
#include <qv/image/metadata.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qv {

class exiftool : public QObject {
    Q_OBJECT

public:
    struct options {
        QString perl = QStringLiteral("perl");  // found on PATH unless absolute
        QString script;                          // the ExifTool script
        // A request that takes longer fails; the child is then killed and started again.
        std::chrono::milliseconds request_timeout{30000};
        // How long the child may take to quit when the bridge goes.
        std::chrono::milliseconds quit_timeout{5000};
        // Prepares ExifTool's writer ahead of the writes, while the caller does other work: at
        // start for the tags every save writes, after a read for the names read (each name
        // once). ExifTool's first write of a tag otherwise loads its code and tag tables
        // (about half a second). Stand-ins that answer only what they are asked leave it off.
        bool prepare_writer = false;
    };

    // The installed ExifTool, writer prepared; the environment variable ROTAVUE_EXIFTOOL names
    // another script.
    static options default_options();

    // The one bridge of the process, made (and its child started) on the first call.
    static std::shared_ptr<exiftool> instance();

    // The program uses instance(); a bridge of its own is for tests and tools.
    explicit exiftool(options settings = default_options());
    // Asks the child to quit and kills it when it has not after the quit timeout.
    ~exiftool() override;

    // All tags of the file, tag name to value in ExifTool's C-escaped form (metadata.h). Empty
    // when the file has none or the request failed (the reason is printed).
    metadata_map read_exif_data(const QString& path, bool group_names = false, bool print = false);
    // Only the tags `names` of the file, those it has: ExifTool prints nothing else (a PNG's
    // texts, up to 64 MB, are not sent, nor parsed here).
    metadata_map read_exif_data(const QString& path, const std::vector<std::string>& names);

    // Writes every entry into the file in place, values in the C-escaped form that ExifTool
    // undoes (a raw line break in a value is taken as it stands). False when ExifTool did not
    // update the file, the request failed or an entry could not be passed safely (a name that is
    // no tag name, a raw line break with '$' or '@'); binary placeholders are never written, nor
    // are the entries whose names ExifTool said it knows no tag of when the writer was prepared
    // for them (a PNG's text under a keyword of its own: ExifTool would take the value, up to 64
    // MB, only to drop it).
    bool write_exif_data(const QString& path, metadata_map tags);

    // Writes "-Name=Value" lines, one a line, values C-escaped, into the file in place; same
    // result as write_exif_data. Any other line refuses the request.
    bool execute_raw_command(const QString& path, const QString& arguments);

    // "Software" and "CreatorTool" become "<organisation> - <application>".
    static void write_application_info_to_exif(metadata_map& tags);
    bool write_application_info_to_exif(const QString& path);

    // Quiet: no warning for a slow answer, no forwarding of ExifTool's error output.
    void silent(bool on);

    // The map without the tags that must not be written into a new file (exiftool_tags.h).
    static metadata_map remove_nonwriteable_tags(const metadata_map& tags, bool keep_file_tags);

    // Whether the child was started at construction; the child's process id (-1 without one).
    // Without perl or the ExifTool script, or when the children end before they answer anything,
    // nothing is started again: every request then fails at once.
    bool started() const { return started_; }
    long long child_pid() const;

private:
    struct answer {
        bool complete = false;  // the framed answer arrived
        int status = -1;        // ExifTool's status of the command, -1 when it gave none
        std::string output;     // standard output without the framing lines
        std::string failure;    // why it did not arrive
        bool child_ended = false;  // because the child ended by itself
        std::string errors;     // its error output, without the framing
    };

    bool start_child();
    answer exchange(const std::vector<std::string>& argument_lines);
    // Sends one numbered request; its number, or 0 when it could not be sent (`input_closed`
    // then says whether the child's input was closed, rather than full until the time limit).
    unsigned long long send_request(const std::vector<std::string>& argument_lines, bool& input_closed);
    // `speak`: warn of a silent child and forward ExifTool's error output.
    answer read_answer(unsigned long long number, child_process::clock::time_point deadline, bool speak);
    // Reads, and drops, the answers to requests sent ahead (noting the names they found no tag
    // of); incomplete at the first that fails.
    answer drain_answers_sent_ahead(child_process::clock::time_point deadline);
    // Drains them, and recovers the child where that fails; false then.
    bool settle_answers_sent_ahead();
    metadata_map read_tags(const QString& path, const std::vector<std::string>& options);
    void prepare_writer_for(const std::vector<std::string>& names);
    void recover(const std::string& why, bool child_ended);
    // Says what a child that ended by itself left on its error output and how it ended; false
    // when it ended before answering anything, as its predecessor did: no child is started again.
    bool child_ended(std::string error_output);
    void forward_error_output(std::string text) const;
    bool run_write(const QString& path, const std::vector<std::string>& assignments);

    const options options_;
    child_process process_;
    bool started_ = false;
    std::string unusable_;          // why no child can run; set once, nothing is started after it
    bool child_answered_ = false;   // the child that runs now has answered a request
    int unanswered_ends_ = 0;       // children in a row that ended before answering anything
    std::atomic<bool> silent_mode_{false};
    unsigned long long request_number_ = 0;
    std::vector<unsigned long long> answers_sent_ahead_;
    std::set<std::string> prepared_names_;  // of the child that runs now
    std::set<std::string> undefined_names_;  // no tag ExifTool knows (of this ExifTool, any child)
    std::mutex request_mutex_;
};

}  // namespace qv
