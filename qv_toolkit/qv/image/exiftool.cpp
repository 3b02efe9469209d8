#include <qv/image/exiftool.h>

#include <qv/image/exiftool_arguments.h>
#include <qv/image/exiftool_tags.h>
#include <qv/image/log_line.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <iterator>

extern char** environ;

#ifndef ROTAVUE_EXIFTOOL_SCRIPT
#define ROTAVUE_EXIFTOOL_SCRIPT "/usr/bin/exiftool"
#endif

namespace qv {

namespace {

using clock = child_process::clock;

void say(const std::string& line) {
    log_line(stdout, line);
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The path as ExifTool must get it: absolute (a name starting with '-' is no option then, and
// nothing depends on the child's folder), UTF-8, one argument line.
std::optional<std::string> path_line(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::optional<std::string> line = exiftool_protocol::argument_line(absolute.toStdString());
    if (!line)
        say("Refusing an ExifTool request: the path can't be passed as one argument: " + path.toStdString());
    return line;
}

// This process's environment, with perl's allocator on 2 MB pages where the system offers them:
// ExifTool starts and loads its tag tables with a fraction of the page faults.
std::vector<std::string> child_environment() {
    static const std::string tunables = "GLIBC_TUNABLES=";
    static const std::string huge_pages = "glibc.malloc.hugetlb=1";
    std::vector<std::string> environment;
    bool tunables_seen = false;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        if (text.compare(0, tunables.size(), tunables) == 0) {
            tunables_seen = true;
            if (text.find("glibc.malloc.hugetlb") == std::string::npos)
                text += (text.size() > tunables.size() ? ":" : "") + huge_pages;
        }
        environment.push_back(std::move(text));
    }
    if (!tunables_seen)
        environment.push_back(tunables + huge_pages);
    return environment;
}

}  // namespace

exiftool::options exiftool::default_options() {
    options settings;
    settings.script = qEnvironmentVariable("ROTAVUE_EXIFTOOL", QStringLiteral(ROTAVUE_EXIFTOOL_SCRIPT));
    settings.prepare_writer = true;
    return settings;
}

std::shared_ptr<exiftool> exiftool::instance() {
    static const std::shared_ptr<exiftool> bridge = std::make_shared<exiftool>();
    return bridge;
}

exiftool::exiftool(options settings) : options_(std::move(settings)) {
    started_ = start_child();
    if (started_ && options_.prepare_writer) {
        std::lock_guard<std::mutex> lock(request_mutex_);
        prepare_writer_for({"ExifImageWidth", "ExifImageHeight", "Orientation"});
    }
}

exiftool::~exiftool() {
    std::lock_guard<std::mutex> lock(request_mutex_);
    if (!process_.running()) {
        say("Exiftool is not running... It exited with code " + std::to_string(process_.exit_code()) +
            " and status is " + (process_.crashed() ? "1" : "0"));
        return;
    }
    const clock::time_point deadline = clock::now() + options_.quit_timeout;
    if (!drain_answers_sent_ahead(deadline).complete ||
        process_.write_all("-stay_open\nFalse\n", deadline) != child_process::write_result::written ||
        !process_.wait_for_exit(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()))) {
        say("Exiftool didn't quit in time. Killing it.");
        process_.kill_and_wait();
    }
    std::string rest, errors;
    while (process_.read_some(rest, errors, clock::now()) == child_process::wait_result::data) {
    }
    if (!rest.empty())
        say("[exiftool2] exit data: '" + rest + "'");
    forward_error_output(errors);
}

long long exiftool::child_pid() const {
    return process_.running() ? process_.pid() : -1;
}

void exiftool::silent(bool on) {
    silent_mode_ = on;
}

bool exiftool::start_child() {
    answers_sent_ahead_.clear();
    prepared_names_.clear();
    child_answered_ = false;
    QString perl = options_.perl;
    if (!QFileInfo(perl).isAbsolute())
        perl = QStandardPaths::findExecutable(perl);
    // Checked here, not left to perl: perl would run, and only say at its end that it had no script.
    const QFileInfo script(options_.script);
    if (perl.isEmpty() || !QFileInfo(perl).isExecutable())
        unusable_ = "perl was not found: " + options_.perl.toStdString();
    else if (!script.isFile() || !script.isReadable())
        unusable_ = "the ExifTool script " + options_.script.toStdString() + " does not exist or can't be read";
    if (!unusable_.empty()) {
        say("Error: Could not start Exiftool... (" + unusable_ + ")");
        return false;
    }
    std::string error;
    // "-ec": values come C-escaped (control characters and the backslash), so a line break or a
    // tab in a text tag survives the read instead of being printed as '.', and every value is one
    // line; ExifTool undoes the escape in the values it writes, so a value goes back as it was read.
    const std::vector<std::string> arguments = {
        options_.script.toStdString(), "-stay_open", "True", "-@", "-", "-common_args", "-charset",
        "filename=utf8", "-args", "-ec", "-f", "-sort"};
    if (process_.start(perl.toStdString(), arguments, error, child_environment()))
        return true;
    say("Error: Could not start Exiftool... (" + error + ")");
    return false;
}

bool exiftool::child_ended(std::string error_output) {
    std::string rest;
    while (process_.read_some(rest, error_output, clock::now()) == child_process::wait_result::data) {
    }
    forward_error_output(error_output);
    say("Exiftool is not running... It exited with code " + std::to_string(process_.exit_code()) +
        " and status is " + (process_.crashed() ? "1" : "0"));
    if (child_answered_ || ++unanswered_ends_ < 2)
        return true;
    unusable_ = "it ends before it answers anything";
    say("Error: Exiftool can't be used (" + unusable_ + "); it is not started again.");
    return false;
}

// A request that failed leaves the child in an unknown state: it is killed and started once
// more, so the next request finds a fresh one.
void exiftool::recover(const std::string& why, bool ended) {
    say(why);
    process_.kill_and_wait();
    if (ended && !child_ended({}))
        return;
    say("Starting Exiftool again.");
    start_child();
}

void exiftool::forward_error_output(std::string text) const {
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    text.erase(text.find_last_not_of(" \t\r\n") + 1);  // all of it when it is only white space
    if (silent_mode_ || text.empty())
        return;
    say("[exiftool cerr] '" + text + "'");
}

// Numbered framing: an answer is complete only at its own ready line, and ExifTool's status and
// error output come framed with it.
unsigned long long exiftool::send_request(const std::vector<std::string>& argument_lines, bool& input_closed) {
    const unsigned long long number = ++request_number_;
    const std::string n = std::to_string(number);
    std::string request;
    for (const std::string& line : argument_lines)
        request += line + "\n";
    request += "-echo3\n{status" + n + " ${status}}\n-echo4\n{done" + n + "}\n-execute" + n + "\n";
    const child_process::write_result sent = process_.write_all(request, clock::now() + options_.request_timeout);
    input_closed = sent == child_process::write_result::closed;
    return sent == child_process::write_result::written ? number : 0;
}

exiftool::answer exiftool::exchange(const std::vector<std::string>& argument_lines) {
    if (!process_.running()) {
        if (!unusable_.empty())
            return {};  // said once, when it was found
        if (process_.pid() > 0 && !child_ended({}))
            return {};
        say("Exiftool is not running; starting it.");
        if (!start_child()) {
            say("Uh oh...");
            return {};
        }
    }
    if (!settle_answers_sent_ahead())
        return {};
    bool input_closed = false;
    const unsigned long long number = send_request(argument_lines, input_closed);
    if (number == 0) {
        // A closed input means the child is ending, whether or not its end has been seen yet: its
        // exit status comes, and counts as the end it is. One that only stopped reading hangs.
        const bool ended = input_closed && process_.wait_for_exit(options_.request_timeout);
        recover("[write_to_proc] Could not write the request to the exiftool pipe.", ended);
        return {};
    }
    answer reply = read_answer(number, clock::now() + options_.request_timeout, true);
    if (!reply.complete)
        recover(reply.failure, reply.child_ended);
    return reply;
}

exiftool::answer exiftool::drain_answers_sent_ahead(clock::time_point deadline) {
    answer drained;
    drained.complete = true;
    for (const unsigned long long number : answers_sent_ahead_) {
        drained = read_answer(number, deadline, false);
        if (!drained.complete)
            break;
        for (std::string& name : exiftool_protocol::undefined_tag_names(drained.errors))
            undefined_names_.insert(std::move(name));
    }
    answers_sent_ahead_.clear();
    return drained;
}

bool exiftool::settle_answers_sent_ahead() {
    if (answers_sent_ahead_.empty())
        return true;
    const answer ahead = drain_answers_sent_ahead(clock::now() + options_.request_timeout);
    if (!ahead.complete)
        recover(ahead.failure, ahead.child_ended);
    return ahead.complete;
}

// A write of the names (empty values) into a file that can't exist: ExifTool loads what writing
// those tags needs and writes nothing. Nobody waits for the answer; the next exchange drops it.
void exiftool::prepare_writer_for(const std::vector<std::string>& names) {
    std::vector<std::string> lines = {"/proc/self/rotavue-no-such-file.jpg", "-m"};
    for (const std::string& name : names)
        if (exiftool_protocol::is_tag_name(name) && prepared_names_.insert(name).second)
            lines.push_back("-" + name + "=");
    if (lines.size() == 2 || !process_.running())
        return;
    bool input_closed = false;  // a child that takes nothing more is found by the next exchange
    if (const unsigned long long number = send_request(lines, input_closed))
        answers_sent_ahead_.push_back(number);
}

exiftool::answer exiftool::read_answer(unsigned long long number, clock::time_point deadline, bool speak) {
    const std::string n = std::to_string(number);
    const std::string ready = "{ready" + n + "}";
    const std::string done = "{done" + n + "}";
    std::string out, err;
    answer result;
    while (!exiftool_protocol::ends_with_line(out, ready)) {
        const clock::time_point next_warning = std::min(deadline, clock::now() + std::chrono::seconds(1));
        const child_process::wait_result got = process_.read_some(out, err, next_warning);
        if (got == child_process::wait_result::closed ||
            (got == child_process::wait_result::timeout && !process_.running())) {
            result.failure = "Exiftool died while we are waiting for output.";
            result.child_ended = true;
            // Why it ended is on its error output: said now, not when the program ends.
            forward_error_output(err);
            return result;
        }
        if (clock::now() >= deadline) {  // also for a child that talks without ever answering
            result.failure = "Exiftool didn't answer within " + std::to_string(options_.request_timeout.count()) +
                             " msec. Killing it.";
            return result;
        }
        if (got == child_process::wait_result::timeout && speak && !silent_mode_)
            say("Warning: Exiftool didn't supply any data in the last 1000 msec.");
    }
    // The error output's marker comes before the ready line; a stand-in that has none is not
    // waited for long.
    const clock::time_point error_deadline = std::min(deadline, clock::now() + std::chrono::milliseconds(200));
    while (!exiftool_protocol::ends_with_line(err, done) &&
           process_.read_some(out, err, error_deadline) == child_process::wait_result::data) {
    }

    result.complete = true;
    child_answered_ = true;
    unanswered_ends_ = 0;
    const std::string status_prefix = "{status" + n + " ";
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        if (line.compare(0, status_prefix.size(), status_prefix) == 0)
            result.status = std::atoi(line.c_str() + status_prefix.size());
        else if (line != ready)
            result.output += line + "\n";
        start = end + 1;
    }
    const std::size_t marker = err.rfind(done);
    if (marker != std::string::npos)
        err.erase(marker, done.size());
    if (speak)
        forward_error_output(err);
    result.errors = std::move(err);
    return result;
}

metadata_map exiftool::read_tags(const QString& path, const std::vector<std::string>& options) {
    const std::optional<std::string> file = path_line(path);
    if (!file)
        return {};
    std::vector<std::string> lines = options;
    lines.push_back(*file);
    const answer reply = exchange(lines);
    if (!reply.complete)
        return {};
    return exiftool_protocol::parse_tag_lines(reply.output);
}

metadata_map exiftool::read_exif_data(const QString& path, const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(request_mutex_);
    std::vector<std::string> options;
    for (const std::string& name : names)
        if (exiftool_protocol::is_tag_name(name))
            options.push_back("-" + name);
    metadata_map tags = read_tags(path, options);
    // A tag asked for that the file lacks comes as "-" (the child runs with -f).
    for (auto tag = tags.begin(); tag != tags.end();)
        tag = tag->second == "-" ? tags.erase(tag) : std::next(tag);
    return tags;
}

metadata_map exiftool::read_exif_data(const QString& path, bool group_names, bool print) {
    std::lock_guard<std::mutex> lock(request_mutex_);
    metadata_map tags = read_tags(path, group_names ? std::vector<std::string>{"-G1"} : std::vector<std::string>{});
    if (options_.prepare_writer) {
        std::vector<std::string> names;
        for (const auto& tag : remove_nonwriteable_tags(tags, false))
            names.push_back(tag.first);
        prepare_writer_for(names);
    }

    if (print) {
        std::string text = path.toStdString() + " {";
        bool first = true;
        for (const auto& [name, value] : tags) {
            text += (first ? "{'" : ", {'") + name + "','" + value + "'}";
            first = false;
        }
        say(text);
        say("}");
    }
    return tags;
}

bool exiftool::run_write(const QString& path, const std::vector<std::string>& assignments) {
    const std::optional<std::string> file = path_line(path);
    if (!file)
        return false;
    std::vector<std::string> lines = {*file, "-overwrite_original_in_place", "-m"};
    bool all_passed = true;
    for (const std::string& assignment : assignments) {
        if (const std::optional<std::string> line = exiftool_protocol::argument_line(assignment)) {
            lines.push_back(*line);
        } else {
            say("Not written: a value with a line break and '$' or '@' can't be passed to Exiftool: " +
                assignment.substr(0, assignment.find('=')));
            all_passed = false;
        }
    }
    const answer reply = exchange(lines);
    if (!reply.complete)
        return false;
    const bool reported_ok = reply.status == 0 || (reply.status == -1 && (contains(reply.output, "files updated") ||
                                                                          contains(reply.output, "files unchanged")));
    const bool updated = reported_ok && !contains(reply.output, "files weren't updated due to errors");
    if (!updated)
        say("Exiftool did not update " + path.toStdString());
    return updated && all_passed;
}

bool exiftool::write_exif_data(const QString& path, metadata_map tags) {
    std::lock_guard<std::mutex> lock(request_mutex_);
    // The preparation's answers say which names ExifTool knows no tag of.
    if (process_.running() && !settle_answers_sent_ahead())
        return false;
    std::vector<std::string> assignments;
    bool all_names_valid = true;
    for (const auto& [name, value] : tags) {
        if (exiftool_data::is_binary_placeholder(value) || undefined_names_.count(name) > 0)
            continue;  // the bytes were never read; the text would replace them; or no such tag
        if (!exiftool_protocol::is_tag_name(name)) {
            say("Not written: '" + name + "' is not a tag name");
            all_names_valid = false;
            continue;
        }
        assignments.push_back("-" + name + "=" + value);
    }
    return run_write(path, assignments) && all_names_valid;
}

bool exiftool::execute_raw_command(const QString& path, const QString& arguments) {
    std::lock_guard<std::mutex> lock(request_mutex_);
    std::vector<std::string> assignments;
    for (const QString& line : arguments.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const std::string text = line.toStdString();
        const std::size_t equals = text.find('=');
        if (text.empty() || text.front() != '-' || equals == std::string::npos ||
            !exiftool_protocol::is_tag_name(std::string_view(text).substr(1, equals - 1))) {
            say("Refusing an Exiftool command: '" + text + "' is not a tag assignment");
            return false;
        }
        assignments.push_back(text);
    }
    return run_write(path, assignments);
}

void exiftool::write_application_info_to_exif(metadata_map& tags) {
    const std::string creator =
        QStringLiteral("%1 - %2")
            .arg(QCoreApplication::organizationName(), QCoreApplication::applicationName())
            .toStdString();
    tags["Software"] = creator;
    tags["CreatorTool"] = creator;
}

bool exiftool::write_application_info_to_exif(const QString& path) {
    metadata_map tags;
    write_application_info_to_exif(tags);
    return write_exif_data(path, std::move(tags));
}

metadata_map exiftool::remove_nonwriteable_tags(const metadata_map& tags, bool keep_file_tags) {
    return exiftool_data::remove_nonwriteable_tags(tags, keep_file_tags);
}

}  // namespace qv
