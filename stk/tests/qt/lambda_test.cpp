/*
 * Tests stk::qt::lambda and stk::qt::delayed_call. stk::qt::lambda is a QObject that runs a stored
 * function, either through call() or through a Qt signal connected to it. stk::qt::delayed_call
 * schedules a function on the event loop after a delay in milliseconds. The delayed-call tests
 * capture a shared_ptr token in the scheduled function, so the token's use_count shows whether the
 * library still holds the function. The event loop runs through wait_until and QTest::qWait from
 * the shared test headers.
 */
#include "qt_application.h"

#include <stk/qt/lambda.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using stk_test::wait_until;

TEST(QtLambda, CallRunsTheFunctionAndAnEmptyOneDoesNothing) {
    int runs = 0;
    stk::qt::lambda counting([&runs] { ++runs; });
    counting.call();
    counting.call();
    EXPECT_EQ(runs, 2);

    // A null function is accepted: call() on it returns without doing anything.
    stk::qt::lambda empty(nullptr);
    empty.call();
    // The class is known to Qt's meta-object system, so its class name and qobject_cast both work.
    // It has no parent unless one is given.
    EXPECT_STREQ(empty.metaObject()->className(), "stk::qt::lambda");
    EXPECT_EQ(qobject_cast<stk::qt::lambda*>(static_cast<QObject*>(&empty)), &empty);
    EXPECT_EQ(empty.parent(), nullptr);
}

TEST(QtLambda, ConnectRunsTheFunctionOncePerConnectionAndEmission) {
    QPushButton button;
    int runs = 0;
    stk::qt::lambda callback([&runs] { ++runs; });
    stk::qt::connect(&button, SIGNAL(clicked()), &callback);
    button.click();
    EXPECT_EQ(runs, 1);

    // SIGNAL(clicked()) expands to this same string, so this adds a second, separate connection.
    // One click then runs the function once per connection, taking runs from 1 to 3.
    stk::qt::connect(&button, "2clicked()", &callback);
    button.click();
    EXPECT_EQ(runs, 3);
}

TEST(QtDelayedCall, RunsOnceAfterItsDelayThenLeavesNothingBehind) {
    QElapsedTimer clock;
    clock.start();
    qint64 ran_after = -1;
    int runs = 0;
    auto token = std::make_shared<int>(0);  // held by the scheduled function only
    stk::qt::delayed_call(40, [&, token] {
        ++runs;
        ran_after = clock.elapsed();
    });
    // The token has two owners: the test and the copy captured in the scheduled function.
    EXPECT_EQ(token.use_count(), 2);
    EXPECT_EQ(runs, 0) << "not run at once";
    QCoreApplication::processEvents();
    // The timer never fires early: a pass of the loop that ended before the delay ran nothing.
    if (clock.elapsed() < 40) {
        EXPECT_EQ(runs, 0);
    }

    ASSERT_TRUE(wait_until([&] { return runs > 0; }));
    EXPECT_GE(ran_after, 40);
    // Waiting past another full delay checks that the call is not repeated.
    QTest::qWait(60);
    EXPECT_EQ(runs, 1);
    // The callback object, and the function it held, are gone once the loop has run.
    EXPECT_EQ(token.use_count(), 1);
}

TEST(QtDelayedCall, EveryCallRunsItsOwnCopy) {
    int runs = 0;
    const std::function<void()> count = [&runs] { ++runs; };
    stk::qt::delayed_call(1, count);
    stk::qt::delayed_call(1, count);
    stk::qt::delayed_call(0, count);
    stk::qt::delayed_call(-5, count);  // counts as 0
    stk::qt::delayed_call(1, nullptr);
    EXPECT_TRUE(wait_until([&] { return runs == 4; }));
    // The extra wait checks that no call runs twice and that the null function adds nothing.
    QTest::qWait(20);
    EXPECT_EQ(runs, 4);
}

TEST(QtDelayedCall, DroppedWhenItsOwnerIsGone) {
    int runs = 0;
    auto token = std::make_shared<int>(0);
    auto* owner = new QObject;
    stk::qt::delayed_call(10, owner, [&runs, token] { ++runs; });
    // Deleting the owner destroys the pending call and its function at once, as the token count
    // shows, so the call never runs.
    delete owner;
    EXPECT_EQ(token.use_count(), 1);
    QTest::qWait(40);
    EXPECT_EQ(runs, 0);

    QObject living_owner;
    stk::qt::delayed_call(1, &living_owner, [&runs] { ++runs; });
    EXPECT_TRUE(wait_until([&] { return runs == 1; }));
    // The pending call is a child of its owner, and it is removed once it has run.
    EXPECT_TRUE(wait_until([&] { return living_owner.children().isEmpty(); }));
}

}  // namespace
