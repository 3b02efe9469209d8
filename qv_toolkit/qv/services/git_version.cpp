/*
 * Fills the component-to-id table from macros the build generates, then hands it out as the
 * application id alone, as a copy of the whole table, or as one text line per entry.
 */
#include <qv/services/git_version.h>

// Written at every build by qv_toolkit/git_version.cmake.
#include "git_version_ids.h"

const std::map<std::string, std::string> git_version::_versions = {
    {"application", QV_GIT_ID_APPLICATION},
    {"qv_infrastructure", QV_GIT_ID_INFRASTRUCTURE},
    {"qv_toolkit", QV_GIT_ID_TOOLKIT},
    {"stk", QV_GIT_ID_STK},
};

std::string git_version::version() { return QV_GIT_ID_APPLICATION; }

std::map<std::string, std::string> git_version::versions() { return _versions; }

std::string git_version::versions_formatted() {
    std::string text;
    // std::map iterates in key order, so the lines come out as application, qv_infrastructure,
    // qv_toolkit, stk.
    for (const auto& [component, id] : _versions)
        text += "Component: " + component + "\tVersion: " + id + "\n";
    return text;
}
