/*
 * Reports differences as GoogleTest failures instead of returning a result. Plain fields use
 * EXPECT, so one run lists all their differences. Counts that bound a later loop use ASSERT, which
 * leaves the function at once and so keeps the loop from indexing past the shorter side. Such an
 * exit ends only the function it stands in: a differing chip count stops expectSamePins, but
 * expectSameTable goes on to the next check.
 */
#pragma once

// Two controllers compared in everything a table load puts into them: the
// table's header values, its records, and its pin and control-pin tables.

#include "app/model/controller/FwRecordController.h"

#include <gtest/gtest.h>

#include <string>

inline void expectSamePins(const PinAssignment& a, const PinAssignment& b, const char* side)
{
    // Adds "Rx" or "Tx" to each failure below, since both pin tables run through the same lines.
    SCOPED_TRACE(side);
    ASSERT_EQ(a.count(), b.count());
    for (int k = 0; k < a.count(); ++k) {
        const PinAssignmentChip& x = a.entries[static_cast<std::size_t>(k)];
        const PinAssignmentChip& y = b.entries[static_cast<std::size_t>(k)];
        EXPECT_STREQ(x.name, y.name) << "chip " << k;
        EXPECT_EQ(x.pinCount, y.pinCount) << "chip " << k;
        EXPECT_EQ(x.chipId, y.chipId) << "chip " << k;
        EXPECT_EQ(x.pinOrder, y.pinOrder) << "chip " << k;
    }
}

// Everything a table load puts into the controller, compared field by field.
inline void expectSameTable(const FwRecordController& a, const FwRecordController& b)
{
    EXPECT_EQ(a.offlineTableLoaded, b.offlineTableLoaded);
    EXPECT_EQ(a.onlineTableLoaded, b.onlineTableLoaded);
    EXPECT_EQ(a.offlineTableType, b.offlineTableType);
    EXPECT_EQ(a.onlineTableType, b.onlineTableType);
    EXPECT_EQ(a.startAddress, b.startAddress);
    EXPECT_EQ(a.idAddress, b.idAddress);
    EXPECT_EQ(a.idLength, b.idLength);
    // EXPECT_STREQ compares the text of C strings, where EXPECT_EQ would compare their addresses.
    EXPECT_STREQ(a.mainCodeId, b.mainCodeId);
    EXPECT_STREQ(a.buildTime, b.buildTime);
    EXPECT_EQ(a.hasUsbDescId, b.hasUsbDescId);
    EXPECT_STREQ(a.usbDescId, b.usbDescId);
    EXPECT_EQ(a.byteMode, b.byteMode);
    EXPECT_EQ(a.chipModel, b.chipModel);
    EXPECT_EQ(a.itoOrderCount, b.itoOrderCount);
    EXPECT_EQ(a.itoOrderStart, b.itoOrderStart);
    EXPECT_EQ(a.txOrderCount, b.txOrderCount);
    EXPECT_EQ(a.txOrderStart, b.txOrderStart);
    EXPECT_EQ(a.maxItoLine, b.maxItoLine);
    EXPECT_EQ(a.maxWSize, b.maxWSize);
    EXPECT_EQ(a.maxHSize, b.maxHSize);

    // Both controllers must have a table, as the pointers are used unchecked.
    const int count = a.table->getCount();
    ASSERT_EQ(count, b.table->getCount());
    for (int i = 0; i < count; ++i) {
        const FwRecord x = a.table->getRecord(i);
        const FwRecord y = b.table->getRecord(i);
        // Names the record by its index and its name in the first controller, so a failure in a
        // long table can be found. The fields serialNum and values are not compared: tables that
        // differ only there pass.
        SCOPED_TRACE("record " + std::to_string(i) + " " + x.name);
        EXPECT_STREQ(x.offlineAddress, y.offlineAddress);
        EXPECT_STREQ(x.onlineAddress, y.onlineAddress);
        EXPECT_STREQ(x.type, y.type);
        EXPECT_EQ(x.lsb, y.lsb);
        EXPECT_EQ(x.bits, y.bits);
        EXPECT_EQ(x.byteOffset, y.byteOffset);
        EXPECT_EQ(x.byteLength, y.byteLength);
        EXPECT_STREQ(x.name, y.name);
        EXPECT_STREQ(x.description, y.description);
        EXPECT_EQ(x.defaultValue, y.defaultValue);
        EXPECT_EQ(x.tableDefault, y.tableDefault);
        EXPECT_STREQ(x.defineCorrelation, y.defineCorrelation);
        EXPECT_EQ(x.isItoOrder, y.isItoOrder);
        EXPECT_EQ(x.isTxOrder, y.isTxOrder);
        EXPECT_STREQ(x.group, y.group);
        EXPECT_EQ(x.isDefine, y.isDefine);
        EXPECT_EQ(x.enabled, y.enabled);
    }

    expectSamePins(a.rxPins, b.rxPins, "Rx");
    expectSamePins(a.txPins, b.txPins, "Tx");

    // Both counts are settled before the loops, because the row count bounds the row names as well
    // as the values of each column. With 3 columns and 2 rows, 2 names and 6 values are compared.
    ASSERT_EQ(a.ctrlPinCount, b.ctrlPinCount);
    ASSERT_EQ(a.ctrlRowCount, b.ctrlRowCount);
    for (int r = 0; r < a.ctrlRowCount; ++r)
        EXPECT_EQ(a.ctrlRowNames[static_cast<std::size_t>(r)], b.ctrlRowNames[static_cast<std::size_t>(r)]);
    for (int k = 0; k < a.ctrlPinCount; ++k) {
        const CtrlPinColumn& x = a.ctrlPins[static_cast<std::size_t>(k)];
        const CtrlPinColumn& y = b.ctrlPins[static_cast<std::size_t>(k)];
        EXPECT_STREQ(x.name, y.name);
        EXPECT_EQ(x.id, y.id);
        for (int r = 0; r < a.ctrlRowCount; ++r)
            EXPECT_EQ(x.values[static_cast<std::size_t>(r)], y.values[static_cast<std::size_t>(r)])
                << "column " << k << " row " << r;
    }
}
