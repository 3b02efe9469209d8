/*
 * Runs the ExifTool script as a separate perl process to read and write tags, turns its plain or
 * JSON output into strings and maps, writes Perl scripts that stand in for it, and watches
 * processes through /proc. Each helper call starts a fresh process and waits for it without a time
 * limit. Problems are recorded as gtest failures and the helper carries on.
 */
#include "metadata_fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace metadata_fixtures {

QString exiftool_script() {
    return QStringLiteral(ROTAVUE_EXIFTOOL_SCRIPT);
}

std::string exiftool_cli(const QStringList& arguments) {
    QProcess process;
    // The script is handed to perl as its first argument, so it is started by perl and not by its
    // own file mode.
    process.start(QStringLiteral("perl"), QStringList{exiftool_script()} + arguments);
    // No bound of its own: the test's timeout ends one that hangs, and a busy machine only slows it.
    if (!process.waitForFinished(-1))
        ADD_FAILURE() << "exiftool did not finish";
    // Only standard output is returned. If the wait fails, whatever was read so far is still
    // returned.
    return process.readAllStandardOutput().toStdString();
}

std::string tag_of(const QString& path, const QString& tag) {
    // -s3 prints the bare value, with no tag name, followed by a line end that the loop strips,
    // including a CR.
    std::string value = exiftool_cli({QStringLiteral("-s3"), QStringLiteral("-") + tag, path});
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

std::map<std::string, std::string> tags_of(const QString& path) {
    const QJsonArray files =
        QJsonDocument::fromJson(QByteArray::fromStdString(exiftool_cli({QStringLiteral("-json"), path}))).array();
    std::map<std::string, std::string> tags;
    const QJsonObject object = files.first().toObject();
    for (auto tag = object.begin(); tag != object.end(); ++tag)
        tags[tag.key().toStdString()] = tag.value().toVariant().toString().toStdString();
    return tags;
}

void set_tags(const QString& path, const QStringList& assignments) {
    const std::string out =
        exiftool_cli(QStringList{QStringLiteral("-overwrite_original")} + assignments + QStringList{path});
    // ExifTool's summary line is the only sign of success checked. -overwrite_original leaves no
    // "_original" copy behind.
    ASSERT_NE(out.find("1 image files updated"), std::string::npos) << out;
}

QString write_stand_in(const QString& path, const std::string& body) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "can't write " << path.toStdString();
    file.write(("use strict; use warnings; $| = 1;\n" + body).c_str());
    return path;
}

bool process_alive(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("State:", 0) == 0)
            return line.find('Z') == std::string::npos;
    return false;
}

// Polls every 10 ms and gives false if the process still lives after `ms`.
bool wait_until_gone(pid_t pid, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (process_alive(pid)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace metadata_fixtures
