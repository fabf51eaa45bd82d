// Drag texts: what the log window writes reads back, and texts from outside
// that try to smuggle attributes or odd cart numbers are refused.
#include "general/DragTexts.h"
#include "platform/sorrel/cLogItem.h"

#include <gtest/gtest.h>

using namespace DragTexts;

// Each text is built by the writer functions and fed straight back to Read, so a change of
// attribute names, order or quoting on one side alone fails here.
TEST(DragTexts, TheLogWindowsShapesReadBack)
{
    const QString cart = CartText(QStringLiteral("42"), QStringLiteral("Main Station"), 46000.5);
    // The prefix pins the leading space, the attribute order and the quotes that keep "Main
    // Station", with its blank, one value.
    EXPECT_TRUE(
        cart.startsWith(QStringLiteral(" !KZHardDiskItem Reference=42 StationDatabase=\"Main Station\"")))
        << cart.toStdString();
    const auto c = Read(cart);
    // ASSERT ends the test here, because the lines below dereference the optional.
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, Kind::HardDiskItem);
    EXPECT_EQ(c->Reference, QStringLiteral("42"));
    EXPECT_EQ(c->StationDatabase, QStringLiteral("Main Station"));
    EXPECT_DOUBLE_EQ(c->LogReference, 46000.5);

    const auto e = Read(LogEntryText(itScript, QStringLiteral("db1"), 46000.25));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, Kind::LogEntry);
    EXPECT_EQ(e->Type, itScript);
    EXPECT_DOUBLE_EQ(e->LogReference, 46000.25);
}

TEST(DragTexts, TextsFromOutside)
{
    struct Case {
        const char* text;
        bool accepted;
        // Leading zeros go, so "0042" is expected back as "42"; a split cart group gives an empty
        // reference.
        const char* cart; // canonical reference when accepted
        // Stays 0 when the text carries no LogReference of its own, also when one appears inside a
        // quoted value.
        double logReference;
    } cases[] = {
        {"!KZHardDiskItem Reference=7", true, "7", 0},
        {"   !KZHardDiskItem Reference=0042", true, "42", 0},
        {"!KZHardDiskItem Reference=HookList LogReference=5", true, "HookList", 5},
        {"!KZHardDiskItem SplitCartGroupReference=3", true, "", 0},
        {"!KZHardDiskItem Reference=12abc", false, "", 0},
        {"!KZHardDiskItem Reference=0", false, "", 0},
        {"!KZHardDiskItem Reference=10000", false, "", 0},
        {"!KZHardDiskItem Reference=-5", false, "", 0},
        {"!KZHardDiskItem Reference=5/../x", false, "", 0},
        {"!KZHardDiskItem Reference=\"5 \"", false, "", 0},
        {"!KZHardDiskItem", false, "", 0},
        // A quoted value that holds a pair is only a value.
        {"!KZHardDiskItem Reference=9 StationDatabase=\"x LogReference=77\"", true, "9", 0},
        {"!KZHardDiskItem Reference=9 StationDatabase=\"unterminated LogReference=77", false, "", 0},
        {"!KZHardDiskItem Reference=9 LogReference=1e400", false, "", 0},
        {"!KZHardDiskItem Reference=9 garbage", false, "", 0},
        {"!KZLogEntry Type=3", false, "", 0},
        {"!KZLogEntry Type=3 LogReference=46000.1", true, "", 46000.1},
        {"!kzlogentry Type=3 LogReference=46000.1", false, "", 0},
        {"Reference=7", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        const auto d = Read(QString::fromUtf8(c.text));
        EXPECT_EQ(d.has_value(), c.accepted) << c.text;
        // Keeps an unexpectedly empty result from being dereferenced; the EXPECT above has already
        // reported it.
        if (d && c.accepted) {
            EXPECT_EQ(d->Reference, QString::fromUtf8(c.cart)) << c.text;
            EXPECT_DOUBLE_EQ(d->LogReference, c.logReference) << c.text;
        }
    }
}

// The same DragText is built up step by step, so the order of the lines matters. A result of 1 is
// a copy and 2 a move; the last argument carries the modifier, 2 standing for Ctrl.
TEST(DragTexts, DropEffects)
{
    DragText t;
    t.kind = Kind::HardDiskItem;
    EXPECT_EQ(DropEffect(t, QStringLiteral("db"), 0), 1) << "a new cart copies";
    // With a LogReference the text names an entry already in a log, so a plain drop turns from a
    // copy into a move.
    t.LogReference = 5;
    t.StationDatabase = QStringLiteral("DB");
    EXPECT_EQ(DropEffect(t, QStringLiteral("db"), 2), 2) << "same database moves, case aside";
    t.StationDatabase = QStringLiteral("other");
    // Another database alone does not make a copy: without the modifier the drop still moves.
    EXPECT_EQ(DropEffect(t, QStringLiteral("db"), 0), 2);
    EXPECT_EQ(DropEffect(t, QStringLiteral("db"), 2), 1) << "Ctrl copies from another database";
}
