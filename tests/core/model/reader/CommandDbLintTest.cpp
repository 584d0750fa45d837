// Lint of the production command database (built from res/command_db.sql):
// every authoring rule the core relies on, and the operations each of the six
// device configurations gets through the reader.

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>

#include "core/model/OpFormatNode.h"
#include "tests/core/model/reader/ReaderTestSupport.h"

using Qel::Model::OpFormatNode;
using ReaderTest::attr;
using ReaderTest::attrInt;

namespace {

// The three keys that pick one tree from the database. successive is "NONE" for a device reached
// directly and names the second bus otherwise, so vylUsb is false for Vyl over USB with I2C behind
// it, while hidI2c holds for both devices.
struct Config {
    std::string device, interface, successive;
    std::string label() const { return device + "/" + interface + "/" + successive; }
    bool vylUsb() const { return device == "Vyl" && interface == "HID_USB" && successive == "NONE"; }
    bool hidI2c() const { return interface == "HID_I2C"; }
};

// Order matters: PayloadSizes takes element 3 as the direct USB configuration of Vyl, so a new
// entry belongs at the end or that index has to move along.
const std::vector<Config> kConfigs = {
    {"Kez", "HID_USB", "NONE"}, {"Kez", "HID_I2C", "NONE"}, {"Kez", "HID_USB", "I2C"},
    {"Vyl", "HID_USB", "NONE"}, {"Vyl", "HID_I2C", "NONE"}, {"Vyl", "HID_USB", "I2C"},
};

// OperationID -> OpClassName per configuration.
std::map<std::string, std::string> expectedClasses(const Config& c) {
    // Kez runs the same 13 classes in its three configurations. The result is compared as a whole
    // map, so an operation added to the database fails the test just as a lost one does, until
    // this list is changed.
    if (c.device == "Kez")
        return {{"READ", "Read_Kez"},
                {"READ_S", "Read_S_Kez"},
                {"WRITE", "Write_Kez"},
                {"WRITE_S", "Write_S_Kez"},
                {"BURST_READ", "BurstRead_Kez"},
                {"BURST_READ_S", "BurstRead_S_Kez"},
                {"BURST_WRITE", "BurstWrite_Kez"},
                {"BURST_WRITE_S", "BurstWrite_S_Kez"},
                {"READ_WRITE", "ReadWrite_Kez"},
                {"CTL_CHANGE_MODE", "ChangeMode_Kez"},
                {"CTL_REPORT_TO_OS", "ReportToOS_Kez"},
                {"CTL_SOFT_RESET", "SoftReset_Kez"},
                {"CTL_RECALIBRATION", "ReCalibration_Kez"}};
    if (c.vylUsb())
        return {{"READ", "Read_Vyl"},
                {"READ_S", "Read_S_Vyl"},
                {"WRITE", "Write_Vyl"},
                {"WRITE_S", "Write_S_Vyl"},
                {"CTL_CHANGE_MODE", "ChangeMode_Vyl"},
                {"CTL_CHANGE_MODE_S", "ChangeMode_S_Vyl"},
                {"CTL_REPORT_TO_OS", "ReportToOS_Vyl"},
                {"CTL_SOFT_RESET", "SoftReset_Vyl"},
                {"CTL_RECALIBRATION", "ReCalibration_Vyl"},
                {"SEND_CMD", "SendCmd_Vyl"},
                {"RECEIVE_CMD", "ReceiveCmd_Vyl"},
                {"BURST_READ", "BurstRead_Vyl"},
                {"BURST_READ_S", "BurstRead_S_Vyl"},
                {"BURST_WRITE", "BurstWrite_Vyl"},
                {"BURST_WRITE_S", "BurstWrite_S_Vyl"},
                {"READ_WRITE", "ReadWrite_Vyl"},
                {"SEND_NONE_QEL_CMD", "SendNoneQelCmd_Vyl"},
                {"RECEIVE_NONE_QEL_CMD", "ReceiveNoneQelCmd_Vyl"}};
    // Shared by HID_I2C and by USB with I2C behind it. Reporting, mode change and recalibration
    // reuse the classes of direct USB, so a change to those classes reaches all three Vyl
    // configurations.
    return {{"READ", "Read_HID_I2C_Vyl"},
            {"WRITE", "Write_HID_I2C_Vyl"},
            {"CTL_SOFT_RESET", "SoftReset_HID_I2C_Vyl"},
            {"BURST_READ", "BurstRead_HID_I2C_Vyl"},
            {"BURST_WRITE", "BurstWrite_HID_I2C_Vyl"},
            {"CTL_REPORT_TO_OS", "ReportToOS_Vyl"},
            {"CTL_CHANGE_MODE", "ChangeMode_Vyl"},
            {"CTL_RECALIBRATION", "ReCalibration_Vyl"}};
}

// Argument lists fixed by the callers of each operation.
std::pair<std::string, std::string> expectedArguments(const std::string& device, const std::string& operation) {
    // Each entry is an input list and an output list, compared as text, so the order of names and
    // the absence of blanks count. An empty list is written VOID, because OperationRowsAreComplete
    // refuses an empty cell.
    static const std::map<std::string, std::pair<std::string, std::string>> lists = {
        {"READ", {"Address,SuffixLen", "SerialData"}},
        {"BURST_READ", {"Address,SuffixLen", "SerialData"}},
        {"READ_S", {"Address,SuffixLen,ChipAddress", "SerialData"}},
        {"BURST_READ_S", {"Address,SuffixLen,ChipAddress", "SerialData"}},
        {"WRITE", {"Address,SuffixLen,SerialData", "VOID"}},
        {"BURST_WRITE", {"Address,SuffixLen,SerialData", "VOID"}},
        {"WRITE_S", {"Address,SuffixLen,SerialData,ChipAddress", "VOID"}},
        {"BURST_WRITE_S", {"Address,SuffixLen,SerialData,ChipAddress", "VOID"}},
        {"CTL_CHANGE_MODE", {"Mode", "VOID"}},
        {"CTL_CHANGE_MODE_S", {"Mode,ChipAddress", "VOID"}},
        {"CTL_REPORT_TO_OS", {"IsReport", "VOID"}},
        {"CTL_SOFT_RESET", {"VOID", "VOID"}},
        {"CTL_RECALIBRATION", {"VOID", "VOID"}},
        {"SEND_CMD", {"SerialData", "VOID"}},
        {"RECEIVE_CMD", {"VOID", "SerialData"}},
        {"SEND_NONE_QEL_CMD", {"TransitionID,SerialData", "VOID"}},
        {"RECEIVE_NONE_QEL_CMD", {"TransitionID,SuffixLen,ReadcommandSerialData", "ReaddataSerialData"}},
    };
    // READ_WRITE is the one operation whose lists depend on the device, so it is answered before
    // the map.
    if (operation == "READ_WRITE")
        return device == "Kez" ? std::pair<std::string, std::string>{"Address,SerialData,DataMask", "VOID"}
                               : std::pair<std::string, std::string>{"Address,WriteSerialData,DataMask", "ReadSerialData"};
    auto it = lists.find(operation);
    // An operation without an entry yields "?", which equals none of these lists, so a new
    // operation fails EachConfigurationGetsItsOperations until its arguments are written down
    // here.
    return it == lists.end() ? std::pair<std::string, std::string>{"?", "?"} : it->second;
}

// The commands each class looks up by name in its run (its own Commands cell
// must list them, slave forms included).
std::set<std::string> requiredCommands(const std::string& opClass) {
    // The check only demands these names and accepts further commands in the cell. The same set
    // applies in each configuration that uses the class; what one configuration needs on top is
    // added by the overload below.
    static const std::map<std::string, std::set<std::string>> needs = {
        {"BurstRead_Kez", {"Kez_86", "Kez_ACK", "Kez_86_S", "Kez_ACK_S"}},
        {"BurstWrite_Kez", {"Kez_81", "Kez_83", "Kez_84", "Kez_ACK", "Kez_81_S", "Kez_83_S", "Kez_84_S", "Kez_ACK_S"}},
        {"ReadWrite_Kez", {"Kez_88", "Kez_ACK"}},
        {"ChangeMode_Kez", {"Kez_85", "Kez_ACK"}},
        {"ReportToOS_Kez", {"Kez_85", "Kez_ACK"}},
        {"SoftReset_Kez", {"Kez_82", "Kez_ACK"}},
        {"ReCalibration_Kez", {"Kez_87", "Kez_ACK"}},
        {"ChangeMode_Vyl", {"Vyl_85", "Vyl_ACK_64B"}},
        {"ReportToOS_Vyl", {"Vyl_85", "Vyl_ACK_64B"}},
        {"SoftReset_Vyl", {"Vyl_82", "Vyl_scaffold_receive"}},
        {"SoftReset_HID_I2C_Vyl", {"Vyl_82", "Vyl_scaffold_receive"}},
        {"ReCalibration_Vyl", {"Vyl_87", "Vyl_ACK_64B"}},
        {"SendCmd_Vyl", {"Vyl_erratic_send", "Vyl_scaffold_receive"}},
        {"ReceiveCmd_Vyl", {"Vyl_scaffold_send", "Vyl_erratic_receive"}},
        {"BurstRead_Vyl", {"Vyl_86", "Vyl_ACK_64B", "Vyl_ACK_320B", "Vyl_ACK_576B", "Vyl_ACK_832B", "Vyl_86_S",
                           "Vyl_ACK_64B_S", "Vyl_ACK_320B_S", "Vyl_ACK_576B_S", "Vyl_ACK_832B_S"}},
        {"BurstWrite_Vyl", {"Vyl_81", "Vyl_84_64B", "Vyl_84_320B", "Vyl_84_576B", "Vyl_84_832B", "Vyl_ACK_64B",
                            "Vyl_81_S", "Vyl_84_64B_S", "Vyl_84_320B_S", "Vyl_84_576B_S", "Vyl_84_832B_S",
                            "Vyl_ACK_64B_S"}},
        {"BurstRead_HID_I2C_Vyl", {"Vyl_86", "Vyl_ACK_64B", "Vyl_86_S", "Vyl_ACK_64B_S"}},
        {"BurstWrite_HID_I2C_Vyl", {"Vyl_81", "Vyl_83", "Vyl_84_64B", "Vyl_ACK_64B", "Vyl_81_S", "Vyl_83_S",
                                    "Vyl_84_64B_S", "Vyl_ACK_64B_S"}},
        {"ReadWrite_Vyl", {"Vyl_88", "Vyl_ACK_64B"}},
        {"SendNoneQelCmd_Vyl", {"Vyl_DD_WRITE_I2C", "Vyl_ACK_DD"}},
        {"ReceiveNoneQelCmd_Vyl", {"Vyl_DD_READ_I2C", "Vyl_ACK_DD", "Vyl_DD_GET_I2C_READ", "Vyl_ACK_DD_WITH_DATA"}},
    };
    auto it = needs.find(opClass);
    return it == needs.end() ? std::set<std::string>{} : it->second;
}

// The CTL_CHANGE_MODE over USB also serves CTL_CHANGE_MODE_S.
std::set<std::string> requiredCommands(const std::string& opClass, const Config& c) {
    // ChangeMode_Vyl serves the three Vyl configurations, but CTL_CHANGE_MODE_S is expected only
    // over direct USB, so the slave commands are demanded there alone.
    std::set<std::string> needs = requiredCommands(opClass);
    if (opClass == "ChangeMode_Vyl" && c.vylUsb())
        needs.insert({"Vyl_85_S", "Vyl_ACK_64B_S"});
    return needs;
}

const std::set<std::string> kMethodNames = {"calculateTimeout", "checkCrc", "copyLength", "crc",
                                            "getValidLength",   "value",    "serialize",  "deserialize"};
const std::set<std::string> kPrototypeFields = {"Address", "SuffixLen", "Mode", "ChipAddress",
                                                "DataMask", "TransitionID", "Length"};
// Commands that carry a raw report. They are let off the DoWrite and DoRead pairing in CommandRows
// and the header, checksum and length rules in FrameLayouts.
const std::set<std::string> kPassThrough = {"Vyl_erratic_send", "Vyl_scaffold_receive", "Vyl_scaffold_send",
                                            "Vyl_erratic_receive"};

bool isDecimal(const std::string& text) {
    // The pattern is anchored at both ends, so "64.0", " 64" and an empty text fail, while "-1"
    // passes. Being static, it is built once for the many calls.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
    return number.match(QString::fromStdString(text)).hasMatch();
}

// A Method text made only of known names, without empty parts, holding all
// of `needed`.
std::string methodProblem(const std::string& methods, const std::set<std::string>& needed) {
    // The answer is the description of the first problem, or an empty string when there is none,
    // so that a failed EXPECT_EQ prints the reason. A set is enough, since a repeated name is not
    // an error.
    std::set<std::string> seen;
    // This split keeps empty parts, so "serialize,,value", a trailing comma and a wholly empty
    // text all end in the empty name error. Names are not trimmed, so " value" counts as unknown.
    for (const QString& part : QString::fromStdString(methods).split(QLatin1Char(','))) {
        const std::string name = part.toStdString();
        if (name.empty())
            return "empty method name in \"" + methods + "\"";
        if (!kMethodNames.count(name))
            return "unknown method \"" + name + "\"";
        seen.insert(name);
    }
    for (const std::string& n : needed)
        if (!seen.count(n))
            return "missing method " + n + " in \"" + methods + "\"";
    return {};
}

// Opens the production trees once for the suite and shares them through s_db. Tests have two ways
// in: tree gives what the reader makes of a configuration, rows gives raw table rows, including
// those that no configuration reaches.
class CommandDbLint : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(std::filesystem::exists(ReaderTest::productionDatabase()))
            << ReaderTest::productionDatabase() << " was not built";
        s_db = new ReaderTest::ProductionTrees();
        ASSERT_TRUE(s_db->opened());
        for (const Config& c : kConfigs)
            tree(c);  // every configuration reads without an error
    }

    static void TearDownTestSuite() {
        delete s_db;
        s_db = nullptr;
    }

    // The node is borrowed from s_db: tests never delete it, and it must not be used after
    // TearDownTestSuite.
    static const OpFormatNode* tree(const Config& c) { return s_db->tree(c.device, c.interface, c.successive); }

    // Rows of any query on the production file through a connection of its own.
    static std::vector<QSqlRecord> rows(const std::string& sql) {
        std::vector<QSqlRecord> result;
        // One fixed connection name is enough because each call collects its rows and removes the
        // connection before it returns. So a loop over rows may call rows again, as FieldRows
        // does, without two connections of one name.
        const QString connection = QStringLiteral("reader_lint");
        {
            // The block ends the life of query and db before removeDatabase runs. Qt wants no
            // object to use the connection at that point; otherwise it warns and the open queries
            // stop working. The records are values and outlive the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(QString::fromStdString(ReaderTest::productionDatabase()));
            // Read-only keeps the check from changing the file and, in SQLite, from creating an
            // empty one under a wrong path.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            // EXPECT and not ASSERT, because ASSERT needs a void function. After a failure the
            // result is empty and loops over it do nothing, but the failure recorded here still
            // fails the test.
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QString::fromStdString(sql))) << sql << ": " << query.lastError().text().toStdString();
            while (query.next())
                result.push_back(query.record());
        }
        QSqlDatabase::removeDatabase(connection);
        return result;
    }

    static std::vector<std::string> fieldTables() {
        std::vector<std::string> tables;
        // In LIKE a bare underscore matches any one character, so it is escaped; without that, a
        // table such as CPU1 would be taken for a field table. The doubled backslashes reach
        // SQLite as single ones.
        for (const QSqlRecord& r : rows("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'CP\\_%' ESCAPE '\\'"))
            tables.push_back(r.value(0).toString().toStdString());
        return tables;
    }

    static ReaderTest::ProductionTrees* s_db;
};

ReaderTest::ProductionTrees* CommandDbLint::s_db = nullptr;

// --- Rules over every row of the file -------------------------------------

TEST_F(CommandDbLint, SymbolsAndTheSuccessiveInterfaceColumn) {
    // Read by position: column 0 is the name, column 1 the sign. operator[] gives an empty string
    // for an absent name, so a lost symbol fails the comparison too. CommandRows splits component
    // lists with these same two signs.
    std::map<std::string, std::string> symbols;
    for (const QSqlRecord& r : rows("SELECT * FROM Symbol"))
        symbols[r.value(0).toString().toStdString()] = r.value(1).toString().toStdString();
    EXPECT_EQ(symbols["UnionSeparate"], ",");
    EXPECT_EQ(symbols["Multi"], "*");

    int tablesWithColumn = 0;
    for (const char* table : {"Operation", "UnderlyingOperation"})
        for (const QSqlRecord& r : rows(std::string("PRAGMA table_info(") + table + ")"))
            if (r.value("name").toString() == "Successive_Interface")
                ++tablesWithColumn;
    EXPECT_EQ(tablesWithColumn, 1);
}

TEST_F(CommandDbLint, OperationRowsAreComplete) {
    // The inner join silently drops an operation whose UnderlyingOpID has no partner, which is why
    // the query after the loop looks for such rows.
    for (const QSqlRecord& r : rows("SELECT * FROM Operation INNER JOIN UnderlyingOperation "
                                    "ON Operation.UnderlyingOpID=UnderlyingOperation.UnderlyingOpID")) {
        const std::string id = r.value("UnderlyingOpID").toString().toStdString();
        SCOPED_TRACE(id);
        for (const char* column : {"DeviceID", "Interface", "UnderlyingOpID", "OperationID", "OpClassName", "Input",
                                   "Output", "Commands"})
            EXPECT_FALSE(r.value(column).isNull()) << column;
        for (const char* column : {"OpClassName", "OperationID", "Input", "Output"})
            EXPECT_FALSE(r.value(column).toString().isEmpty()) << column;
    }
    // Every operation row reaches its UnderlyingOperation row.
    EXPECT_TRUE(rows("SELECT * FROM Operation WHERE UnderlyingOpID NOT IN "
                     "(SELECT UnderlyingOpID FROM UnderlyingOperation)").empty());
}

TEST_F(CommandDbLint, CommandRows) {
    const auto all = rows("SELECT * FROM Command");
    ASSERT_FALSE(all.empty());
    std::set<std::string> keys;
    for (const QSqlRecord& r : all) {
        auto text = [&](const char* column) { return r.value(column).toString().toStdString(); };
        const std::string id = text("CommandID");
        SCOPED_TRACE(id + " " + text("Interface") + "/" + text("Successive_Interface"));
        // One CommandID may have a row for each transport, so the key joins it with OS, Interface
        // and Successive_Interface. insert reports false in second when the key was there already.
        EXPECT_TRUE(keys.insert(id + "|" + text("OS") + "|" + text("Interface") + "|" + text("Successive_Interface")).second)
            << "two rows for one command";
        EXPECT_EQ(text("OS"), "Windows");
        // FrameLayouts reads the command code from the characters after the prefix, so the id must
        // start with the device name and an underscore, as in Kez_81.
        EXPECT_TRUE(text("CommandID").starts_with(text("DeviceID") + "_"));
        EXPECT_EQ(methodProblem(text("Method"), {"serialize", "deserialize", "checkCrc"}), "");
        EXPECT_EQ(text("Timeout"), "1000");
        for (const char* column : {"ABSLength", "Timeout", "DoWrite", "DoRead", "HasVariableLen", "VariableLen"})
            EXPECT_TRUE(isDecimal(text(column))) << column << " = " << text(column);
        // Direction alone decides what counts as an acknowledgement; the next check makes a value
        // other than IN and OUT fail instead of passing as an outgoing command.
        const bool ack = text("Direction") == "IN";
        EXPECT_TRUE(ack || text("Direction") == "OUT");
        if (ack) {
            EXPECT_NE(text("HasVariableLen"), "1") << "an acknowledgement must not rewrite its Length";
            EXPECT_EQ(text("DoWrite"), "0");
        }
        if (!kPassThrough.count(id)) {
            EXPECT_EQ(text(ack ? "DoRead" : "DoWrite"), "1");
            EXPECT_EQ(text(ack ? "DoWrite" : "DoRead"), "0");
        }
        EXPECT_FALSE(r.value("CmdComponents").isNull());
        // No Multi count above 1: a second field of a name needs its own table.
        for (const QString& part : r.value("CmdComponents").toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // An element is a name with an optional count, so "Data*2" splits into Data and 2 and
            // fails, while "Data*1" and plain "Data" pass.
            const QStringList elements = part.split(QLatin1Char('*'), Qt::SkipEmptyParts);
            if (elements.size() > 1)
                EXPECT_LE(elements.at(1).trimmed().toInt(), 1) << part.toStdString();
        }
    }
}

TEST_F(CommandDbLint, FieldRows) {
    const auto tables = fieldTables();
    // A floor that catches a table query finding nothing or too little; otherwise the loop below
    // could pass without looking at a field table.
    ASSERT_GE(tables.size(), 15u);
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        // copyLength throws for a Length4Byte field on a Windows command, and CommandRows requires
        // OS to be Windows in each row.
        EXPECT_NE(table, "CP_Length4Byte") << "no Length4Byte field on Windows rows";
        for (const QSqlRecord& r : rows("SELECT * FROM " + table)) {
            auto text = [&](const char* column) { return r.value(column).toString().toStdString(); };
            SCOPED_TRACE(text("CommandID") + " " + text("Interface") + "/" + text("Successive_Interface"));
            for (const char* column : {"CommandID", "Interface", "OS", "Successive_Interface", "ComponentLength",
                                       "StartAddr", "BigEndian", "DefaultValue", "Method"})
                EXPECT_TRUE(r.contains(column) && !r.value(column).isNull()) << column;
            EXPECT_EQ(methodProblem(text("Method"), {"serialize", "deserialize", "value"}), "");
            for (const char* column : {"ComponentLength", "StartAddr", "DefaultValue"})
                EXPECT_TRUE(isDecimal(text(column))) << column << " = " << text(column);
            EXPECT_TRUE(text("BigEndian") == "1" || text("BigEndian") == "0");
            // calculateTimeout works with a 4-byte image and refuses a longer field.
            if (table == "CP_Timeout")
                EXPECT_EQ(text("ComponentLength"), "4");
            if (table == "CP_CRC") {
                // Only the low byte of the checksum is sent, hence one byte. That StartComponent
                // names an existing field is checked in FrameLayouts, where the command's other
                // fields are at hand.
                EXPECT_EQ(text("ComponentLength"), "1");
                EXPECT_TRUE(isDecimal(text("OccupierLevel")));
                EXPECT_FALSE(text("StartComponent").empty());
            }
        }
        // REAL values read back as "64.0", which toInt reads as 0.
        for (const QSqlRecord& column : rows("PRAGMA table_info(" + table + ")")) {
            // SQLite stores a type with each value, not just with the column, so typeof is asked
            // row by row; a column declared INTEGER may still hold a real such as 64.5.
            const std::string name = column.value("name").toString().toStdString();
            EXPECT_TRUE(rows("SELECT 1 FROM " + table + " WHERE typeof(" + name + ")='real'").empty()) << name;
        }
    }
}

// --- The trees the reader makes for the six configurations ----------------

TEST_F(CommandDbLint, EachConfigurationGetsItsOperations) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(c.label());
        std::map<std::string, std::string> classes;
        for (const OpFormatNode* op : tree(c)->children()) {
            const std::string id = attr(op, "OperationID");
            const std::string cls = attr(op, "OpClassName");
            SCOPED_TRACE(id);
            // emplace keeps the first class when an OperationID turns up twice, so the duplicate
            // must be caught here; the map comparison at the end might not show it.
            EXPECT_TRUE(classes.emplace(id, cls).second) << "second class for one operation name";
            EXPECT_EQ(attr(op, "DeviceID"), c.device);
            EXPECT_FALSE(attr(op, "UnderlyingOpID").empty());
            const auto [input, output] = expectedArguments(c.device, id);
            EXPECT_EQ(attr(op, "Input"), input);
            EXPECT_EQ(attr(op, "Output"), output);

            std::set<std::string> listed;
            for (const OpFormatNode* command : op->children())
                EXPECT_TRUE(listed.insert(command->name()).second) << "listed twice: " << command->name();
            for (const std::string& needed : requiredCommands(cls, c))
                EXPECT_TRUE(listed.count(needed)) << cls << " needs " << needed;
        }
        EXPECT_EQ(classes, expectedClasses(c));
    }
}

TEST_F(CommandDbLint, EveryCommandRowIsReachable) {
    // Collects what the six trees reach and then looks for table rows outside that set. The key
    // can do without OS and device: CommandRows fixes OS to Windows and makes the CommandID begin
    // with the device name.
    std::set<std::string> reached;
    for (const Config& c : kConfigs)
        for (const OpFormatNode* op : tree(c)->children())
            for (const OpFormatNode* command : op->children())
                reached.insert(command->name() + "|" + c.interface + "|" + c.successive);
    for (const QSqlRecord& r : rows("SELECT CommandID, Interface, Successive_Interface FROM Command")) {
        const std::string key = r.value(0).toString().toStdString() + "|" + r.value(1).toString().toStdString() + "|" +
                                r.value(2).toString().toStdString();
        EXPECT_TRUE(reached.count(key)) << key << " is used by no operation";
    }
}

struct Field {
    std::string name;
    int start, length;
};

// Sorted by start offset, which the overlap and gap checks in FrameLayouts need, since they
// compare a field only with the one before it.
std::vector<Field> fieldsOf(const OpFormatNode* command) {
    std::vector<Field> fields;
    for (const OpFormatNode* f : command->children())
        fields.push_back({f->name(), attrInt(f, "StartAddr"), attrInt(f, "ComponentLength")});
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.start < b.start; });
    return fields;
}

// Report id the frame must carry in its HidReportID field.
int expectedReportId(const Config& c, bool ack, int absLength) {
    // Over direct USB the id follows the frame size and is the same in both directions: 320 gives
    // 0x25, and a size outside the three listed gives 0x21. Elsewhere only the direction counts.
    if (c.vylUsb())
        return absLength == 320 ? 0x25 : absLength == 576 ? 0x29 : absLength == 832 ? 0x2D : 0x21;
    return ack ? 0x0A : 0x09;
}

TEST_F(CommandDbLint, FrameLayouts) {
    for (const Config& c : kConfigs) {
        // Kept per configuration, since the same command name can have another layout on another
        // transport. Within one configuration a command listed by several operations is checked
        // once.
        std::set<std::string> checked;
        for (const OpFormatNode* op : tree(c)->children()) {
            for (const OpFormatNode* command : op->children()) {
                if (!checked.insert(command->name()).second)
                    continue;
                const std::string id = command->name();
                SCOPED_TRACE(c.label() + " " + id);
                const bool ack = attr(command, "Direction") == "IN";
                const int absLength = attrInt(command, "ABSLength");
                const std::vector<Field> fields = fieldsOf(command);

                // Fields inside the report, without overlaps.
                int end = 0;
                // A field may start where the previous one ends but not before: after a field at 4
                // with length 4 the next start must be 8 or more. Gaps pass here and are judged
                // later, for the checksum range.
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    EXPECT_GT(fields[i].length, 0) << fields[i].name;
                    EXPECT_GE(fields[i].start, 0) << fields[i].name;
                    if (i > 0)
                        EXPECT_GE(fields[i].start, fields[i - 1].start + fields[i - 1].length)
                            << fields[i].name << " overlaps " << fields[i - 1].name;
                    end = std::max(end, fields[i].start + fields[i].length);
                }
                EXPECT_LE(end, absLength);
                for (const OpFormatNode* f : command->children()) {
                    EXPECT_EQ(attr(f, "BigEndian"), "1") << f->name();
                    EXPECT_NE(f->name(), "Length4Byte");
                    // The length methods fill Length2Byte only here; anywhere
                    // else it would go out as its default.
                    if (f->name() == "Length2Byte")
                        EXPECT_TRUE(c.hidI2c() && (id == "Kez_84" || id == "Vyl_84_64B"));
                    if (ack)
                        EXPECT_NE(f->name(), "Timeout") << "re-serialising the ack would rewrite it";
                }
                if (ack)
                    EXPECT_NE(attr(command, "HasVariableLen"), "1");

                if (kPassThrough.count(id)) {
                    // Raw reports: one SerialData field at 0, or nothing at all.
                    if (!fields.empty()) {
                        ASSERT_EQ(fields.size(), 1u);
                        EXPECT_EQ(fields[0].name, "SerialData");
                        EXPECT_EQ(fields[0].start, 0);
                    } else {
                        EXPECT_EQ(absLength, 0);
                    }
                    continue;
                }

                // Report size of the transport.
                if (c.hidI2c())
                    EXPECT_EQ(absLength, 58);
                else if (!c.vylUsb())
                    EXPECT_EQ(absLength, 64);
                else
                    EXPECT_TRUE(absLength == 64 || absLength == 320 || absLength == 576 || absLength == 832);

                const OpFormatNode* report = ReaderTest::findField(command, "HidReportID");
                // ASSERT because the pointer is used right after; a failure here ends the whole
                // test, so later commands and configurations go unchecked in that run.
                ASSERT_NE(report, nullptr);
                EXPECT_EQ(attrInt(report, "StartAddr"), 0);
                EXPECT_EQ(attrInt(report, "DefaultValue"), expectedReportId(c, ack, absLength));

                const OpFormatNode* crc = ReaderTest::findField(command, "CRC");
                ASSERT_NE(crc, nullptr);
                // StartComponent is the name of the first field the checksum covers. It must lie
                // behind the CRC byte, so the covered range does not contain the checksum itself.
                const OpFormatNode* first = ReaderTest::findField(command, attr(crc, "StartComponent"));
                ASSERT_NE(first, nullptr) << "StartComponent " << attr(crc, "StartComponent");
                const int coverageStart = attrInt(first, "StartAddr");
                EXPECT_GT(coverageStart, attrInt(crc, "StartAddr"));
                EXPECT_EQ(first->name(), ack ? "Status" : "CmdCode");

                // Every byte from the coverage start to the end of the last
                // field belongs to a field: CheckCRC rebuilds the ack from its
                // fields only.
                int next = coverageStart;
                // Walks the sorted fields and expects each to begin where the last one ended. With
                // coverage from 3 and a one-byte field there, the next must start at 4. next is
                // taken from the field itself, so one gap is reported once and not for all fields
                // after it.
                for (const Field& f : fields) {
                    if (f.start < coverageStart)
                        continue;
                    EXPECT_EQ(f.start, next) << "gap before " << f.name;
                    next = f.start + f.length;
                }
                if (c.hidI2c())
                    EXPECT_TRUE(!ack || end == 58) << "the checksum of HID over I2C runs to byte 58";

                // Length against the checksum end rule of the transport: the
                // coverage must end exactly at the frame's last field.
                const OpFormatNode* length = ReaderTest::findField(command, "Length");
                const bool variable = attr(command, "HasVariableLen") == "1";
                const OpFormatNode* data = ReaderTest::findField(command, "SerialData");
                if (length) {
                    const int lengthEnd = c.vylUsb() ? 0 : 1;  // E = Length or Length + 1
                    if (variable) {
                        ASSERT_NE(data, nullptr);
                        // serialize adds the payload size to the default, so the default must lead
                        // to the start of the data. With Length + 1 as the rule and data at 9, the
                        // default is 8; a payload of 3 gives 8 + 3 = 11, and the coverage ends at
                        // 12 = 9 + 3. For direct USB the default equals the data offset itself.
                        EXPECT_EQ(attrInt(length, "DefaultValue") + lengthEnd, attrInt(data, "StartAddr"));
                    } else if (!ack) {
                        // A fixed outgoing command has nothing added, so its default must already
                        // give the end of the last field. This branch leaves acknowledgements out.
                        EXPECT_EQ(attrInt(length, "DefaultValue") + lengthEnd, end);
                    }
                }
                if (!ack) {
                    ASSERT_NE(length, nullptr);
                    const OpFormatNode* code = ReaderTest::findField(command, "CmdCode");
                    ASSERT_NE(code, nullptr);
                    // Takes the two characters after a three-letter device name and its
                    // underscore: Vyl_84_64B gives "84" and so 0x84. A device name of another
                    // length would shift this, and std::stoi throws when it finds no hex digits to
                    // convert.
                    const std::string hex = id.substr(4, 2);
                    const int expected = hex == "DD" ? 0xDD : std::stoi(hex, nullptr, 16);
                    EXPECT_EQ(attrInt(code, "DefaultValue"), expected);
                    EXPECT_EQ(attrInt(code, "ComponentLength"), 1);
                }
                // An outgoing slave command needs a ChipAddress field, at offset 4 for Kez and 5
                // for Vyl; the _S acknowledgements are exempt.
                if (id.ends_with("_S") && !ack) {
                    const OpFormatNode* chip = ReaderTest::findField(command, "ChipAddress");
                    ASSERT_NE(chip, nullptr);
                    EXPECT_EQ(attrInt(chip, "StartAddr"), c.device == "Kez" ? 4 : 5);
                }
            }
        }
    }
}

TEST_F(CommandDbLint, PrototypeFieldsAgreeWithinAConfiguration) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(c.label());
        std::map<std::string, std::pair<std::string, std::string>> seen;  // name -> (length, byte order)
        for (const OpFormatNode* op : tree(c)->children())
            for (const OpFormatNode* command : op->children())
                for (const OpFormatNode* f : command->children()) {
                    if (!kPrototypeFields.count(f->name()))
                        continue;
                    const auto shape = std::make_pair(attr(f, "ComponentLength"), attr(f, "BigEndian"));
                    // emplace stores the shape of the first command that has the field and leaves
                    // it alone afterwards, so later commands are compared with that first one and
                    // the message names the one that differs.
                    auto [it, added] = seen.emplace(f->name(), shape);
                    EXPECT_EQ(it->second, shape) << f->name() << " in " << command->name();
                }
        // Addresses filled from the 4-byte argument component.
        EXPECT_EQ(seen["Address"].first, "4");
        // operator[] yields a pair of empty strings for a field not seen, so these checks also
        // fail when a configuration has no such field.
        EXPECT_EQ(seen["SuffixLen"].first, "2");
        EXPECT_EQ(seen["Mode"].first, "2");
        EXPECT_EQ(seen["ChipAddress"].first, "1");
        EXPECT_EQ(seen["Length"].first, c.device == "Kez" ? "1" : "2");
        if (c.vylUsb()) {
            EXPECT_EQ(seen["DataMask"].first, "4");
            EXPECT_EQ(seen["TransitionID"].first, "1");
        }
    }
}

TEST_F(CommandDbLint, PayloadSizes) {
    // -1 means that the command or its SerialData field is absent. It lies below each size asked
    // for, so the caller's check fails too. EXPECT is used because ASSERT cannot leave a lambda
    // that returns a value.
    auto dataLength = [&](const Config& c, const std::string& command) {
        const OpFormatNode* node = ReaderTest::findCommand(tree(c), command);
        EXPECT_NE(node, nullptr) << command;
        if (!node)
            return -1;
        const OpFormatNode* data = ReaderTest::findField(node, "SerialData");
        return data ? attrInt(data, "ComponentLength") : -1;
    };
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(c.label());
        // Burst reads ask for 52 bytes per request (HID over I2C and bridge).
        const std::string ack = c.device == "Kez" ? "Kez_ACK" : "Vyl_ACK_64B";
        EXPECT_GE(dataLength(c, ack), 52);
        EXPECT_GE(dataLength(c, ack + "_S"), 52);
    }
    const Config usb = kConfigs[3];
    // Exact sizes, unlike the floor above. The larger payloads are 64 bytes below the number in
    // the command name: 320 - 64 = 256, 576 - 64 = 512 and 832 - 64 = 768.
    const std::vector<std::pair<std::string, int>> sizes = {
        {"Vyl_ACK_64B", 56},   {"Vyl_ACK_320B", 256},  {"Vyl_ACK_576B", 512},  {"Vyl_ACK_832B", 768},
        {"Vyl_ACK_64B_S", 56}, {"Vyl_ACK_320B_S", 256}, {"Vyl_ACK_576B_S", 512}, {"Vyl_ACK_832B_S", 768},
        {"Vyl_84_320B", 256},  {"Vyl_84_576B", 512},   {"Vyl_84_832B", 768},   {"Vyl_84_320B_S", 256},
        {"Vyl_84_576B_S", 512}, {"Vyl_84_832B_S", 768}, {"Vyl_88", 4},         {"Vyl_ACK_DD_WITH_DATA", 55},
    };
    for (const auto& [command, size] : sizes)
        EXPECT_EQ(dataLength(usb, command), size) << command;

    // The fetch answer: serial number, then data; Length counts the header.
    const OpFormatNode* fetch = ReaderTest::findCommand(tree(usb), "Vyl_ACK_DD_WITH_DATA");
    ASSERT_NE(fetch, nullptr);
    ASSERT_NE(ReaderTest::findField(fetch, "SerialNumber"), nullptr);
    // FrameLayouts sets no rule for the Length default of an acknowledgement, so it is pinned
    // here: it must equal the offset at which SerialData starts.
    EXPECT_EQ(attrInt(ReaderTest::findField(fetch, "Length"), "DefaultValue"),
              attrInt(ReaderTest::findField(fetch, "SerialData"), "StartAddr"));
}

} // namespace
