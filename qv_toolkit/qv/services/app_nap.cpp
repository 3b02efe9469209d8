/*
 * Keeps the held activities in a private structure, one optional reason string per kind, present
 * while that activity is held.
 */
#include <qv/services/app_nap.h>

#include <optional>

namespace qv {

// One slot per kind of activity; a held activity is its reason.
struct app_nap_manager::activities {
    std::optional<QString> user;
    std::optional<QString> background;
};

namespace {

// Keeps the first reason: starting again while held neither replaces it nor nests, so a single
// stop always clears the slot.
void start(std::optional<QString>& slot, const QString& reason) {
    if (!slot)
        slot = reason;
}

}  // namespace

app_nap_manager::app_nap_manager() : held(std::make_unique<activities>()) {}

app_nap_manager::~app_nap_manager() = default;

void app_nap_manager::start_user(const QString& reason) { start(held->user, reason); }

// Resetting an empty slot does nothing, so stop calls may repeat freely.
void app_nap_manager::stop_user() { held->user.reset(); }

void app_nap_manager::start_background(const QString& reason) { start(held->background, reason); }

void app_nap_manager::stop_background() { held->background.reset(); }

bool app_nap_manager::holds_user_activity() const { return held->user.has_value(); }

bool app_nap_manager::holds_background_activity() const { return held->background.has_value(); }

}  // namespace qv
