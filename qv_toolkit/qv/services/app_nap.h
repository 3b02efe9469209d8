#pragma once
// Keeps the system from putting the application to sleep while it works. macOS throttles idle
// applications (App Nap) unless they hold a process activity; Linux does no such thing, so here
// the manager only keeps which activities the application holds, with the same rules: one user
// and one background activity at most, each started and stopped on its own.
#include <QString>
#include <memory>

namespace qv {

class app_nap_manager {
public:
    app_nap_manager();
    // Frees the manager only: activities it holds last until the process ends.
    ~app_nap_manager();
    app_nap_manager(const app_nap_manager&) = delete;
    app_nap_manager& operator=(const app_nap_manager&) = delete;

    // A user-initiated activity (idle system sleep still allowed); nothing when one is held.
    void start_user(const QString& reason);
    void stop_user();
    // A background activity; nothing when one is held.
    void start_background(const QString& reason);
    void stop_background();

    bool holds_user_activity() const;
    bool holds_background_activity() const;

private:
    struct activities;
    std::unique_ptr<activities> held;
};

}  // namespace qv
