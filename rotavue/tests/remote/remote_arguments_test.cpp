// The values a controller sends with "DoAction" and "LoadFiles", and the reply "ActionDone".
#include "remote/remote_arguments.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using remote::export_layers;
using remote::file_list;

// export_layers reads the VLayers entry of a map. It returns a row count with ok(), or an error
// text that names the key.
TEST(RemoteArguments, RowsAreAWholeNumberOfOneOrMore) {
    EXPECT_EQ(export_layers({}).layers, 1) << "a missing key counts as one row";
    EXPECT_TRUE(export_layers({}).ok());

    // Accepted values: integers of any width or signedness, a double with no fraction, and text or
    // bytes holding a whole number, with surrounding spaces allowed. Each must be at least one.
    const struct {
        QVariant value;
        int layers;
    } accepted[] = {{3, 3}, {3u, 3}, {qlonglong(2), 2}, {4.0, 4}, {QString("5"), 5}, {QString(" 6 "), 6},
                    {QByteArray("7"), 7}};
    for (const auto& c : accepted) {
        const remote::layers_result r = export_layers({{"VLayers", c.value}});
        EXPECT_TRUE(r.ok()) << c.value.toString().toStdString() << ": " << r.error.toStdString();
        EXPECT_EQ(r.layers, c.layers) << c.value.toString().toStdString();
    }

    // Refused values: zero or negative numbers, fractions, non-numeric or empty text, NaN,
    // infinity, anything beyond int's range, a bool even though it converts to a number, and null,
    // list or map values.
    const QVariant refused[] = {0,
                                -3,
                                QString("0"),
                                QString("abc"),
                                QString("3.5"),
                                QString(""),
                                2.5,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                1e300,
                                qlonglong(std::numeric_limits<int>::max()) + 1,
                                qulonglong(std::numeric_limits<qulonglong>::max()),
                                true,
                                QVariant(),
                                QVariantList{2},
                                QVariantMap{{"rows", 2}}};
    for (const QVariant& value : refused) {
        const remote::layers_result r = export_layers({{"VLayers", value}});
        EXPECT_FALSE(r.ok()) << value.typeName() << " " << value.toString().toStdString();
        EXPECT_TRUE(r.error.contains("VLayers")) << r.error.toStdString();
    }
}

TEST(RemoteArguments, FilesAreAListOfTextsOneTextOrAListOfVariants) {
    // A string list passes through unchanged and a single string becomes a one-element list. A
    // variant list converts each text-like entry, so the number 7 becomes "7".
    EXPECT_EQ(file_list(QStringList{"/a.jpg", "/b"}), (QStringList{"/a.jpg", "/b"}));
    EXPECT_EQ(file_list(QString("/one.jpg")), QStringList{"/one.jpg"});
    EXPECT_EQ(file_list(QVariantList{QString("/a.jpg"), QByteArray("/b.jpg"), 7}),
              (QStringList{"/a.jpg", "/b.jpg", "7"}));
    EXPECT_EQ(file_list(QVariantList{}), QStringList{});

    // Each of these yields nullopt: a bare number, a map, a null variant, and a list holding a
    // nested list or map.
    for (const QVariant& value : {QVariant(5), QVariant(2.5), QVariant(QVariantMap{{"a", "/x"}}), QVariant(),
                                  QVariant(QVariantList{QString("/a"), QVariantList{QString("/b")}}),
                                  QVariant(QVariantList{QVariantMap{{"a", "/x"}}})})
        EXPECT_EQ(file_list(value), std::nullopt) << value.typeName();
}

TEST(RemoteArguments, ColumnsTruncateTowardZeroAndTheRemainderIsKept) {
    // Columns are images / layers truncated toward zero, and the remainder is images % layers. For
    // example, 10 photographs in 3 rows give 3 columns with 1 left over, and 1 photograph in 4
    // rows gives 0 columns with 1 left over.
    const struct {
        int images, layers, columns, remainder;
    } cases[] = {{10, 3, 3, 1}, {8, 2, 4, 0}, {0, 2, 0, 0}, {1, 4, 0, 1}, {10, 1, 10, 0}};
    for (const auto& c : cases) {
        const remote::grid_split split = remote::split_into_rows(c.images, c.layers);
        EXPECT_EQ(split.columns, c.columns) << c.images << "/" << c.layers;
        EXPECT_EQ(split.remainder, c.remainder) << c.images << "%" << c.layers;
    }
}

TEST(RemoteArguments, ActionDoneKeepsItsNameAndAddsTheOutcome) {
    // A default export_outcome counts as success: Name Export, Result ok, and a Message that is
    // empty but not null.
    spin_export::export_outcome outcome;
    QVariantMap reply = remote::action_done(outcome);
    EXPECT_EQ(reply.value("Name"), "Export");
    EXPECT_EQ(reply.value("Result"), "ok");
    EXPECT_EQ(reply.value("Message"), "");
    EXPECT_FALSE(reply.value("Message").toString().isNull()) << "a null text goes over the wire as no text";

    // A warning the export went on with is told, also beside an error.
    const QString notice = remote::left_over_notice(10, 3, 1);
    EXPECT_EQ(notice, "10 photographs don't divide into 3 rows: 1 left over.");
    reply = remote::action_done(outcome, notice);
    EXPECT_EQ(reply.value("Result"), "ok");
    EXPECT_EQ(reply.value("Message"), notice);

    // refused reports error, with the outcome's own message as the Message.
    outcome.status = spin_export::export_status::refused;
    outcome.message = "The entered rotation speed is not a valid value.";
    reply = remote::action_done(outcome);
    EXPECT_EQ(reply.value("Name"), "Export");
    EXPECT_EQ(reply.value("Result"), "error");
    EXPECT_EQ(reply.value("Message"), outcome.message);

    // With the message cleared, a failed export reports its failures instead. A notice follows
    // them after a line break.
    outcome.status = spin_export::export_status::failed;
    outcome.message.clear();
    outcome.failures = QStringList{"Can't write /out/full_0_1.jpg"};
    reply = remote::action_done(outcome);
    EXPECT_EQ(reply.value("Result"), "error");
    EXPECT_EQ(reply.value("Message"), "Can't write /out/full_0_1.jpg");
    reply = remote::action_done(outcome, notice);
    EXPECT_EQ(reply.value("Message"), "Can't write /out/full_0_1.jpg\n" + notice);

    // cancelled also reports error, and it gets a message of its own even though the outcome holds
    // neither a message nor failures.
    outcome.status = spin_export::export_status::cancelled;
    outcome.failures.clear();
    reply = remote::action_done(outcome);
    EXPECT_EQ(reply.value("Result"), "error") << "nothing was written";
    EXPECT_FALSE(reply.value("Message").toString().isEmpty());
}

}  // namespace
