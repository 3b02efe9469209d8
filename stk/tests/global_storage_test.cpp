/*
 * Checks that get falls back to the default without inserting, that a stored zero counts as
 * present, and that global_string keeps its own values.
 */
#include <stk/global_storage.h>

#include <gtest/gtest.h>

namespace {

using store = stk::global_storage<std::string, int, std::map<std::string, int>>;

TEST(GlobalStorage, AbsentKeyGivesTheDefaultAndInsertsNothing) {
    // The map is shared by the whole process, so each case starts from empty.
    store::data().clear();
    EXPECT_EQ(store::get("custom_core_count", 7), 7);
    EXPECT_TRUE(store::data().empty());
}

TEST(GlobalStorage, PresentKeyGivesTheStoredValueEvenWhenZero) {
    store::data().clear();
    store::set("custom_core_count", 0);
    EXPECT_EQ(store::get("custom_core_count", 7), 0);
    // After erase, the key counts as absent again.
    store::erase("custom_core_count");
    EXPECT_EQ(store::get("custom_core_count", 7), 7);
}

TEST(GlobalStorage, TextStoreKeepsItsOwnMap) {
    stk::global_string::set("image_logo", ":/images/other.png");
    EXPECT_EQ(stk::global_string::get("image_logo", ":/images/logo.png"), ":/images/other.png");
    EXPECT_EQ(stk::global_string::get("absent", "fallback"), "fallback");
    stk::global_string::erase("image_logo");
}

}  // namespace
