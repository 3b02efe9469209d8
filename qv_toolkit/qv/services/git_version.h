#pragma once
// The build version table: for each component the program is built from, the commit it was
// built at, as seven lower-case hexadecimal digits, with "-dirty" when tracked files of the
// component differed from that commit ("0000000" when the tree was built without git). The
// build writes the ids in; they are fixed before main runs, so any thread may read them.
#include <map>
#include <string>

class git_version {
public:
    git_version() = delete;

    // The id of the application, the same as the table's "application" entry.
    static std::string version();
    // Component name to id: "application", "qv_infrastructure", "qv_toolkit", "stk".
    static std::map<std::string, std::string> versions();
    // One line "Component: <name>\tVersion: <id>\n" per entry, by name.
    static std::string versions_formatted();

private:
    static const std::map<std::string, std::string> _versions;
};
