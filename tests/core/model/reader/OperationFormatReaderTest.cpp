// OperationFormatReader on small databases written by the tests.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/OpFormatNode.h"
#include "core/model/OperationFormatReader.h"
#include "core/model/QelExceptions.h"
#include "tests/core/model/reader/ReaderTestSupport.h"

using Qel::Model::OperationFormatReader;
using Qel::Model::OpFormatNode;
using Qel::Model::QelCmdModuleException;
using ReaderTest::attr;

namespace {

// A device "T" over HID_USB with one operation READ whose commands are A and
// B. A has a field Code of its own and takes Len from the default row; B has
// only Code.
std::vector<std::string> baseSchema() {
    // The reader joins these tables through text keys, so the IDs have to agree across rows:
    // 'U_READ' links Operation to UnderlyingOperation, the parts of Commands are CommandID values,
    // and a part Code of CmdComponents is looked up in the table CP_Code. The blanks in 'A, ,B'
    // and 'Code , Len' are deliberate input for the splitting and trimming. CP_Len has no row for
    // A, which is what sends A to the 'T_default' row.
    return {
        "CREATE TABLE Symbol (Name TEXT, Text TEXT)",
        "INSERT INTO Symbol VALUES ('UnionSeparate', ','), ('Multi', '*')",
        "CREATE TABLE UnderlyingOperation (UnderlyingOpID TEXT, OperationID TEXT, OpClassName TEXT,"
        " Input TEXT, Output TEXT, Commands TEXT)",
        "CREATE TABLE Operation (DeviceID TEXT, Interface TEXT, Successive_Interface TEXT, UnderlyingOpID TEXT)",
        "CREATE TABLE Command (CommandID TEXT, DeviceID TEXT, OS TEXT, Interface TEXT,"
        " Successive_Interface TEXT, CmdComponents TEXT, Method TEXT, ABSLength TEXT)",
        "CREATE TABLE CP_Code (CommandID TEXT, Interface TEXT, OS TEXT, Successive_Interface TEXT,"
        " ComponentLength TEXT, StartAddr TEXT, Method TEXT)",
        "CREATE TABLE CP_Len (CommandID TEXT, Interface TEXT, OS TEXT, Successive_Interface TEXT,"
        " ComponentLength TEXT, StartAddr TEXT, Method TEXT)",
        "INSERT INTO UnderlyingOperation VALUES ('U_READ', 'READ', 'Read_T', 'Address,SuffixLen', 'SerialData', 'A, ,B')",
        "INSERT INTO Operation VALUES ('T', 'HID_USB', 'NONE', 'U_READ')",
        "INSERT INTO Command VALUES ('A', 'T', 'Windows', 'HID_USB', 'NONE', 'Code , Len', 'serialize', '64')",
        "INSERT INTO Command VALUES ('B', 'T', 'Windows', 'HID_USB', 'NONE', 'Code', 'serialize', '64')",
        "INSERT INTO CP_Code VALUES ('A', 'HID_USB', 'Windows', 'NONE', '1', '3', 'value')",
        "INSERT INTO CP_Code VALUES ('B', 'HID_USB', 'Windows', 'NONE', '1', '4', 'value')",
        "INSERT INTO CP_Len VALUES ('T_default', 'HID_USB', 'Windows', 'NONE', '2', '1', 'value')",
    };
}

// Compared character by character with the exception text, so the tabs and doubled blanks belong
// to the expected value and must not be tidied up. Successive_Interface stands without a table
// name, which works as long as Operation is the one joined table that has it.
const std::string kOperationQuery =
    "SELECT * FROM Operation  \t\t\t\tINNER JOIN UnderlyingOperation \t\t\t\t"
    "ON Operation.UnderlyingOpID=UnderlyingOperation.UnderlyingOpID \t\t\t\t"
    "WHERE Operation.DeviceID='T' AND Operation.Interface='HID_USB' AND Successive_Interface='NONE'";

// Tests call open() first, then tree() for a read that should succeed or failure() for one that
// should throw. Both reads are fixed to Windows, HID_USB and NONE, the values the base rows carry,
// so a test varies the database or the device.
class ReaderFixture : public testing::Test {
protected:
    // Writes the base schema plus `extra` and opens a reader on it.
    void open(const std::vector<std::string>& extra = {}) {
        // The extra statements come after the base ones, so they can UPDATE base rows or add
        // duplicates to them.
        std::vector<std::string> statements = baseSchema();
        statements.insert(statements.end(), extra.begin(), extra.end());
        ReaderTest::writeDatabase(m_dbPath, statements);
        // ASSERT_TRUE works only in a function returning void, hence no result from open(). It
        // ends open() itself, not the test that called it.
        ASSERT_TRUE(m_reader.init(m_dbPath));
    }

    // The reader hands back a raw pointer that the caller has to free, and the unique_ptr takes it
    // at once. Node pointers obtained through children() are for use while this root is alive.
    std::unique_ptr<OpFormatNode> tree(const std::string& device = "T") {
        return std::unique_ptr<OpFormatNode>(m_reader.operations(device, "Windows", "HID_USB", "NONE"));
    }

    // The message of the QelCmdModuleException that reading the tree throws.
    std::string failure(const std::string& device = "T") {
        // If the read succeeds, the returned tree is a temporary and is freed at the end of the
        // statement. Exceptions of other types are not caught here and reach the test framework as
        // failures.
        try {
            tree(device);
        } catch (const QelCmdModuleException& e) {
            return e.what();
        }
        // ADD_FAILURE is used because the fatal macros cannot stand in a function that returns a
        // value. The empty string then also fails the caller's comparison with a real message.
        ADD_FAILURE() << "reading the tree did not throw";
        return {};
    }

    // The order of these members matters: m_dbPath is built from m_folder, so the folder must come
    // first. Destruction runs in reverse, so the reader goes before the folder that holds its
    // database file.
    ReaderTest::TempFolder m_folder;
    std::string m_dbPath = m_folder.file("Command.db");
    OperationFormatReader m_reader;
};

TEST_F(ReaderFixture, BuildsRootOperationsCommandsAndFieldsWithEveryColumn) {
    open();
    auto root = tree();
    EXPECT_EQ(root->name(), "T");
    EXPECT_EQ(attr(root.get(), "DeviceID"), "T");

    const auto ops = root->children();
    ASSERT_EQ(ops.size(), 1u);
    const OpFormatNode* op = ops[0];
    // The node is named after UnderlyingOpID, not after OperationID, which is "READ" and stays an
    // attribute.
    EXPECT_EQ(op->name(), "U_READ");
    EXPECT_EQ(attr(op, "OperationID"), "READ");
    EXPECT_EQ(attr(op, "OpClassName"), "Read_T");
    EXPECT_EQ(attr(op, "Input"), "Address,SuffixLen");
    EXPECT_EQ(attr(op, "Output"), "SerialData");
    // The attributes of an operation come from both joined tables: OperationID and Input above
    // from UnderlyingOperation, DeviceID and Successive_Interface from Operation.
    EXPECT_EQ(attr(op, "DeviceID"), "T");
    EXPECT_EQ(attr(op, "Successive_Interface"), "NONE");

    // "A, ,B": the blank part is dropped, order kept.
    const auto commands = op->children();
    // A fatal check, because the indexing below needs both commands to be there.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0]->name(), "A");
    EXPECT_EQ(commands[1]->name(), "B");
    EXPECT_EQ(attr(commands[0], "ABSLength"), "64");
    // The attribute keeps the column text with its blanks; trimming affects just the names used
    // for the lookup, as the field names below show.
    EXPECT_EQ(attr(commands[0], "CmdComponents"), "Code , Len");

    // A's own Code row, then Len from the default row.
    const auto fieldsA = commands[0]->children();
    ASSERT_EQ(fieldsA.size(), 2u);
    EXPECT_EQ(fieldsA[0]->name(), "Code");
    EXPECT_EQ(attr(fieldsA[0], "StartAddr"), "3");
    EXPECT_EQ(fieldsA[1]->name(), "Len");
    // CommandID tells which row was used: 'T_default' means the fallback, where an own row would
    // say 'A'.
    EXPECT_EQ(attr(fieldsA[1], "CommandID"), "T_default");
    EXPECT_EQ(attr(fieldsA[1], "ComponentLength"), "2");

    const auto fieldsB = commands[1]->children();
    ASSERT_EQ(fieldsB.size(), 1u);
    // A and B both have a Code row, with StartAddr 3 and 4, so this value shows that the row was
    // chosen by command.
    EXPECT_EQ(attr(fieldsB[0], "StartAddr"), "4");
}

TEST_F(ReaderFixture, NoOperationRowFailsWithTheWholeQuery) {
    open();
    // Builds the expected text for device X from a copy of the constant: the three characters 'T',
    // quotes included, become 'X'. The first match is the DeviceID condition, as nothing before it
    // contains that text.
    EXPECT_EQ(failure("X"), "Query fail on \n" + std::string(kOperationQuery).replace(kOperationQuery.find("'T'"), 3, "'X'"));
}

TEST_F(ReaderFixture, SettingsDriveTheTreeAndTheSuccessiveClauseIsAlwaysThere) {
    open();
    m_reader.set("DeviceID", "T");
    m_reader.set("OS", "Windows");
    m_reader.set("Interface", "HID_USB");
    // No Successive_Interface setting: the clause still names it, with ''.
    try {
        // The three hardware settings are enough to get as far as the query. It then finds no row,
        // because the base row has 'NONE' and not an empty text.
        std::unique_ptr<OpFormatNode> unused(m_reader.operations());
        FAIL() << "expected a query failure";
    } catch (const QelCmdModuleException& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with("AND Successive_Interface=''")) << e.what();
    }
    // The failed read did not register the missing key, otherwise this set() would throw as a
    // duplicate. The same reader can go on after a failed query.
    m_reader.set("Successive_Interface", "NONE");
    std::unique_ptr<OpFormatNode> root(m_reader.operations());
    EXPECT_EQ(root->children().size(), 1u);
}

TEST(ReaderSettings, DuplicateKeyMissingKeyAndMissingHardwareSetting) {
    const std::map<std::string, std::string> settings = {{"DeviceID", "Kez"}};
    OperationFormatReader reader(settings);
    EXPECT_EQ(reader.getSetting("DeviceID"), "Kez");
    // A missing key reads as an empty string and is not created by the reading: the later
    // set("OS", ...) would otherwise be refused.
    EXPECT_EQ(reader.getSetting("OS"), "");
    try {
        reader.set("DeviceID", "Vyl");
        // FAIL() records the failure and returns from the test, so reaching it means that set()
        // did not throw.
        FAIL();
    } catch (const QelCmdModuleException& e) {
        EXPECT_STREQ(e.what(), "there is existed setting(DeviceID) in operation format reader");
    }
    // The refused set() leaves the first value in place.
    EXPECT_EQ(reader.getSetting("DeviceID"), "Kez");
    reader.set("OS", "Windows");
    // DeviceID and OS are set but Interface is not. This reader was never opened either, so the
    // message also shows that the settings are checked before the connection.
    try {
        std::unique_ptr<OpFormatNode> unused(reader.operations());
        FAIL();
    } catch (const QelCmdModuleException& e) {
        EXPECT_STREQ(e.what(), "missing HW setting in operation format reader");
    }
}

TEST(ReaderSettings, ResourcePathAndUnopenedReader) {
    // Giving a path to the constructor or to setResourcePath() just stores it. Without init() a
    // read still fails as not opened, even with all four arguments supplied.
    OperationFormatReader reader(std::string("res/Command.db"));
    EXPECT_EQ(reader.resourcePath(), "res/Command.db");
    reader.setResourcePath("other.db");
    EXPECT_EQ(reader.resourcePath(), "other.db");
    try {
        std::unique_ptr<OpFormatNode> unused(reader.operations("Kez", "Windows", "HID_USB", "NONE"));
        FAIL();
    } catch (const QelCmdModuleException& e) {
        EXPECT_STREQ(e.what(), "database doesn't be opened");
    }
    // The null check comes before the check for an open database, so an unopened reader reports
    // the pointer and not the connection. The same holds for commands() below.
    try {
        reader.components(nullptr);
        FAIL();
    } catch (const QelCmdModuleException& e) {
        EXPECT_STREQ(e.what(), "empty pointer");
    }
    try {
        reader.commands(nullptr, "Windows", "HID_USB", "NONE");
        FAIL();
    } catch (const QelCmdModuleException& e) {
        EXPECT_STREQ(e.what(), "empty pointer");
    }
}

TEST_F(ReaderFixture, CommandWithTwoRowsFails) {
    open({"INSERT INTO Command VALUES ('B', 'T', 'Windows', 'HID_USB', 'NONE', 'Code', 'serialize', '64')"});
    // A command must match exactly one row. With the extra row B has two, and the message has the
    // same form as for a command that has none.
    EXPECT_EQ(failure(), "Query fail on \nSELECT * FROM Command WHERE CommandID='B' AND OS='Windows' AND "
                         "Interface='HID_USB' AND Successive_Interface='NONE'");
}

TEST_F(ReaderFixture, CommandOfAnotherTransportIsNotFound) {
    // Rows of another Successive_Interface do not count.
    open({"UPDATE Command SET Successive_Interface='I2C' WHERE CommandID='B'"});
    // Here B has no row with 'NONE', so the count is 0 instead of 1. The start of the text is
    // enough to show that B's lookup failed, after A had been read.
    EXPECT_TRUE(failure().starts_with("Query fail on \nSELECT * FROM Command WHERE CommandID='B'"));
}

// n rows of CP_Len for command A, with the StartAddr texts 1 to n in row order.
std::string manyLenRows(int n) {
    // The recursive part adds x + 1 while x is below n, so n = 3 starts at 1, adds 2 and 3, and
    // stops there. The result matches numbers(3), which is {"1", "2", "3"}.
    return "INSERT INTO CP_Len WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < " +
           std::to_string(n) + ") SELECT 'A', 'HID_USB', 'Windows', 'NONE', '1', CAST(x AS TEXT), 'value' FROM k";
}

// The expected StartAddr list for manyLenRows(n): the same texts in the same order.
std::vector<std::string> numbers(int n) {
    std::vector<std::string> list;
    for (int i = 1; i <= n; ++i)
        list.push_back(std::to_string(i));
    return list;
}

TEST_F(ReaderFixture, ComponentCounts) {
    // One database variation and its outcome. Exactly one of error and startAddrs is meaningful:
    // an empty error means that the read must succeed and startAddrs is compared.
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        std::string error;          // empty: succeeds
        std::vector<std::string> startAddrs;  // of A's Len nodes on success
    };
    // The two queries show which lookup failed. The command's own rows are tried first, and the
    // default row is tried when there are none; a wrong number of own rows fails with lenQuery and
    // does not fall back. The doubled blanks are part of the text.
    const std::string lenQuery = "SELECT * FROM CP_Len WHERE  CommandID='A' AND  Interface='HID_USB' AND "
                                 " OS='Windows' AND Successive_Interface='NONE'";
    const std::string defaultQuery = "SELECT * FROM CP_Len WHERE  CommandID='T_default' AND  "
                                     "Interface='HID_USB' AND  OS='Windows' AND Successive_Interface='NONE'";
    // "Len*3" asks for exactly three rows, and a part without a count asks for one. "Len*x" counts
    // as 0, so A's single own row is already too many. A default row can serve a count of 1 only,
    // so "Len*2" without own rows gets an error of its own. If counting stopped at 256, the case
    // with count 300 would fail and the one with count 256 would wrongly pass. A missing table
    // fails on the first query, without trying the default.
    const std::vector<Case> cases = {
        {"count 3 with three own rows, in row order",
         {"UPDATE Command SET CmdComponents='Len*3' WHERE CommandID='A'",
          "INSERT INTO CP_Len VALUES ('A', 'HID_USB', 'Windows', 'NONE', '1', '7', 'value')",
          "INSERT INTO CP_Len VALUES ('A', 'HID_USB', 'Windows', 'NONE', '1', '5', 'value')",
          "INSERT INTO CP_Len VALUES ('A', 'HID_USB', 'Windows', 'NONE', '1', '6', 'value')"},
         "",
         {"7", "5", "6"}},
        {"blanks around the count",
         {"UPDATE Command SET CmdComponents=' Len * 2 ' WHERE CommandID='A'",
          "INSERT INTO CP_Len VALUES ('A', 'HID_USB', 'Windows', 'NONE', '1', '7', 'value')",
          "INSERT INTO CP_Len VALUES ('A', 'HID_USB', 'Windows', 'NONE', '1', '8', 'value')"},
         "",
         {"7", "8"}},
        {"own rows are preferred over the default",
         {"INSERT INTO CP_Len VALUES ('A', 'HID_USB', 'Windows', 'NONE', '4', '9', 'value')"}, "", {"9"}},
        {"count differs from the own rows",
         {"UPDATE Command SET CmdComponents='Len*3' WHERE CommandID='A'",
          "INSERT INTO CP_Len VALUES ('A', 'HID_USB', 'Windows', 'NONE', '1', '7', 'value')",
          "INSERT INTO CP_Len VALUES ('A', 'HID_USB', 'Windows', 'NONE', '1', '8', 'value')"},
         "Query fail on \n" + lenQuery, {}},
        {"a count that is no number is 0",
         {"UPDATE Command SET CmdComponents='Len*x' WHERE CommandID='A'",
          "INSERT INTO CP_Len VALUES ('A', 'HID_USB', 'Windows', 'NONE', '1', '7', 'value')"},
         "Query fail on \n" + lenQuery, {}},
        {"default row with a count above 1",
         {"UPDATE Command SET CmdComponents='Len*2' WHERE CommandID='A'"},
         "Customize comopnent souldn't use default setting", {}},
        {"two default rows",
         {"INSERT INTO CP_Len VALUES ('T_default', 'HID_USB', 'Windows', 'NONE', '2', '1', 'value')"},
         "Query fail on \n" + defaultQuery, {}},
        {"default row of another transport",
         {"UPDATE CP_Len SET Interface='HID_I2C'"}, "Query fail on \n" + defaultQuery, {}},
        {"nothing but the Multi symbol",
         {"UPDATE Command SET CmdComponents='Code,*' WHERE CommandID='A'"},
         "Invalid component(single one) format at*", {}},
        // Rows are counted to the end, not only as far as a first fetch of
        // 256 rows reaches.
        {"count 300 with three hundred own rows",
         {"UPDATE Command SET CmdComponents='Len*300' WHERE CommandID='A'", manyLenRows(300)}, "", numbers(300)},
        {"count 256 with three hundred own rows",
         {"UPDATE Command SET CmdComponents='Len*256' WHERE CommandID='A'", manyLenRows(300)},
         "Query fail on \n" + lenQuery, {}},
        {"no table for the component",
         {"UPDATE Command SET CmdComponents='Nope' WHERE CommandID='A'"},
         "Query fail on \nSELECT * FROM CP_Nope WHERE  CommandID='A' AND  Interface='HID_USB' AND  "
         "OS='Windows' AND Successive_Interface='NONE'", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder, database and reader for each case keep the UPDATE of one case out of the
        // next. The reader is declared after the folder and so is destroyed before it.
        ReaderTest::TempFolder folder;
        std::vector<std::string> statements = baseSchema();
        statements.insert(statements.end(), c.extra.begin(), c.extra.end());
        const std::string path = folder.file("Command.db");
        ReaderTest::writeDatabase(path, statements);
        OperationFormatReader reader;
        ASSERT_TRUE(reader.init(path));
        try {
            std::unique_ptr<OpFormatNode> root(reader.operations("T", "Windows", "HID_USB", "NONE"));
            // Reached when the read did not throw, so a case that expects an error fails here.
            // Being fatal, it also ends the loop over the remaining cases.
            ASSERT_TRUE(c.error.empty()) << "expected: " << c.error;
            // The first command of the first operation, which is A in the base schema.
            const OpFormatNode* a = root->children().at(0)->children().at(0);
            std::vector<std::string> starts;
            // Filtering by name is needed where CmdComponents is still "Code , Len", as in the
            // case of the preferred own row: there A also has a Code node.
            for (const OpFormatNode* field : a->children())
                if (field->name() == "Len")
                    starts.push_back(attr(field, "StartAddr"));
            EXPECT_EQ(starts, c.startAddrs);
        } catch (const QelCmdModuleException& e) {
            // For a case that should succeed, error is empty, so an unexpected exception fails
            // here and its message is printed.
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

TEST_F(ReaderFixture, OperationAndCommandWithoutListsStayEmpty) {
    // An empty Commands text and a NULL are both tried, because they reach the reader as different
    // values but must both give an operation without commands.
    open({"INSERT INTO UnderlyingOperation VALUES ('U_WRITE', 'WRITE', 'Write_T', 'VOID', 'VOID', '')",
          "INSERT INTO Operation VALUES ('T', 'HID_USB', 'NONE', 'U_WRITE')",
          "INSERT INTO UnderlyingOperation VALUES ('U_NULL', 'CTL', 'Ctl_T', 'VOID', 'VOID', NULL)",
          "INSERT INTO Operation VALUES ('T', 'HID_USB', 'NONE', 'U_NULL')"});
    auto root = tree();
    // U_READ from the base schema plus the two new ones, in the order in which the Operation rows
    // were inserted.
    ASSERT_EQ(root->children().size(), 3u);
    EXPECT_EQ(root->children()[1]->name(), "U_WRITE");
    EXPECT_TRUE(root->children()[1]->children().empty());
    EXPECT_TRUE(root->children()[2]->children().empty());

    // Called directly, nodes without the list attribute come back unchanged.
    OpFormatNode bare("bare");
    // The result is the node that was passed in, not a new one, so nothing has to be freed; here
    // it even lives on the stack. The missing attribute makes commands() and components() return
    // without adding children.
    EXPECT_EQ(m_reader.commands(&bare, "Windows", "HID_USB", "NONE"), &bare);
    EXPECT_EQ(m_reader.components(&bare), &bare);
    EXPECT_TRUE(bare.children().empty());
}

TEST_F(ReaderFixture, FailureAfterSomeOperationsLeavesNothingBehind) {
    // The second operation names a command that does not exist; the tree made
    // so far is released (the leak check of the sanitizer run watches this).
    open({"INSERT INTO UnderlyingOperation VALUES ('U_BAD', 'BAD', 'Bad_T', 'VOID', 'VOID', 'A,Missing')",
          "INSERT INTO Operation VALUES ('T', 'HID_USB', 'NONE', 'U_BAD')"});
    // By then U_READ is complete and U_BAD already has its command A. Since operations() throws,
    // the caller gets no pointer to free, and releasing the partial tree is up to the reader.
    EXPECT_TRUE(failure().starts_with("Query fail on \nSELECT * FROM Command WHERE CommandID='Missing'"));
}

TEST_F(ReaderFixture, SuccessiveInterfaceInBothTablesIsAnAmbiguousQuery) {
    // Written directly instead of through open(), because the base schema has Successive_Interface
    // in just one of the two tables. SQLite rejects an unqualified column name that both joined
    // tables have, so the rows do not matter and none are inserted.
    ReaderTest::writeDatabase(m_dbPath, {"CREATE TABLE Symbol (Name TEXT, Text TEXT)",
                                         "INSERT INTO Symbol VALUES ('UnionSeparate', ','), ('Multi', '*')",
                                         "CREATE TABLE UnderlyingOperation (UnderlyingOpID TEXT, Successive_Interface TEXT)",
                                         "CREATE TABLE Operation (DeviceID TEXT, Interface TEXT,"
                                         " Successive_Interface TEXT, UnderlyingOpID TEXT)"});
    ASSERT_TRUE(m_reader.init(m_dbPath));
    EXPECT_EQ(failure(), "Query fail on \n" + kOperationQuery);
}

TEST_F(ReaderFixture, LaterSymbolRowWins) {
    // The base row with ',' stays in the table, so the name UnionSeparate occurs twice. Commands
    // has to change along with it: 'A, ,B' would be one single name under ';' and fail at the
    // command lookup, before any component is read.
    open({"INSERT INTO Symbol VALUES ('UnionSeparate', ';')",
          "UPDATE UnderlyingOperation SET Commands='A;B'"});
    ASSERT_TRUE(m_reader.init(m_dbPath));  // symbols are read at init
    // A's CmdComponents "Code , Len" is now one part; "Code , Len" is no table.
    EXPECT_TRUE(failure().starts_with("Query fail on \nSELECT * FROM CP_Code , Len WHERE"));
}

TEST(ReaderOpen, MissingFileFailsAndIsNotCreated) {
    ReaderTest::TempFolder folder;
    const std::string path = folder.file("Command.db");
    OperationFormatReader reader;
    // init() reports problems by its return value and a line on stdout, not by an exception, so
    // the output has to be captured.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reader.init(path));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.starts_with("open db " + path + " fail : ")) << out;
    EXPECT_TRUE(out.ends_with("\n"));
    // The comparison string is the same message with an empty error part, so being longer means
    // that some text follows the colon. The text itself depends on the driver and is not compared.
    EXPECT_GT(out.size(), ("open db " + path + " fail : \n").size()) << "the driver's error text is missing";
    // SQLite creates a missing file when it is opened for writing in the usual way, so this shows
    // that init() does not do that.
    EXPECT_FALSE(std::filesystem::exists(path));
    // A failed init() leaves the reader in the same state as one that was never opened.
    try {
        std::unique_ptr<OpFormatNode> unused(reader.operations("Kez", "Windows", "HID_USB", "NONE"));
        FAIL();
    } catch (const QelCmdModuleException& e) {
        EXPECT_STREQ(e.what(), "database doesn't be opened");
    }
}

TEST(ReaderOpen, BrokenSymbolTables) {
    // An empty statements list stands for a file that is no database at all; printed is the
    // complete expected output of init().
    struct Case {
        const char* what;
        std::vector<std::string> statements;
        std::string printed;
    };
    // The text file gives the query message and not the "open db" one, because SQLite looks at the
    // content of a file at the first access, not at opening. A symbol with an empty text is
    // treated like one that has no row.
    const std::vector<Case> cases = {
        {"no Symbol table", {"CREATE TABLE Other (x TEXT)"}, "set query fail\n"},
        {"not a database", {}, "set query fail\n"},
        {"no Multi symbol",
         {"CREATE TABLE Symbol (Name TEXT, Text TEXT)", "INSERT INTO Symbol VALUES ('UnionSeparate', ',')"},
         "missing symbol Multi in command database\n"},
        {"empty UnionSeparate symbol",
         {"CREATE TABLE Symbol (Name TEXT, Text TEXT)",
          "INSERT INTO Symbol VALUES ('UnionSeparate', ''), ('Multi', '*')"},
         "missing symbol UnionSeparate in command database\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderTest::TempFolder folder;
        const std::string path = folder.file("Command.db");
        if (c.statements.empty()) {
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("this is a text file, not SQLite, and it is long enough to have a header\n", f);
            std::fclose(f);
        } else {
            ReaderTest::writeDatabase(path, c.statements);
        }
        OperationFormatReader reader;
        // Capturing starts after the database has been written, so out holds the output of init()
        // alone. It is collected before the checks so that their own messages are not swallowed.
        testing::internal::CaptureStdout();
        const bool opened = reader.init(path);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(opened);
        EXPECT_EQ(out, c.printed);
    }
}

TEST(ReaderOpen, ReopeningAndSuccessiveReadersShareTheConnectionName) {
    ReaderTest::TempFolder folder;
    const std::string first = folder.file("first.db");
    const std::string second = folder.file("second.db");
    ReaderTest::writeDatabase(first, baseSchema());
    std::vector<std::string> other = baseSchema();
    // Only Operation moves to device U. The Command rows still say 'T' and A's Len is still stored
    // under 'T_default', yet the read for U below succeeds, so the fallback name does not follow
    // the requested device.
    other.push_back("UPDATE Operation SET DeviceID='U'");
    ReaderTest::writeDatabase(second, other);
    {
        // The block ends this reader's life before the next one is made, as Qt keeps database
        // connections by name for the whole process.
        OperationFormatReader reader;
        ASSERT_TRUE(reader.init(first));
        std::unique_ptr<OpFormatNode> firstRoot(reader.operations("T", "Windows", "HID_USB", "NONE"));
        EXPECT_EQ(firstRoot->name(), "T");
        ASSERT_TRUE(reader.init(second));  // the first connection is released
        // The first file has no operation for U, so a result here proves that the query went to
        // the second file.
        std::unique_ptr<OpFormatNode> root(reader.operations("U", "Windows", "HID_USB", "NONE"));
        EXPECT_EQ(root->name(), "U");
    }
    OperationFormatReader next;  // the destructor removed "qel_cmd_db"
    ASSERT_TRUE(next.init(first));
    std::unique_ptr<OpFormatNode> root(next.operations("T", "Windows", "HID_USB", "NONE"));
    EXPECT_EQ(root->children().size(), 1u);
}

TEST(ReaderOpen, OpensReadOnly) {
    ReaderTest::TempFolder folder;
    const std::string path = folder.file("Command.db");
    ReaderTest::writeDatabase(path, baseSchema());
    // Taken after writing and before the reader exists, so any later change comes from the reader.
    const auto before = std::filesystem::last_write_time(path);
    const auto size = std::filesystem::file_size(path);
    {
        // The checks come after this block so that they also cover what closing the connection
        // might write.
        OperationFormatReader reader;
        ASSERT_TRUE(reader.init(path));
        std::unique_ptr<OpFormatNode> root(reader.operations("T", "Windows", "HID_USB", "NONE"));
    }
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    // SQLite keeps its rollback journal under this name while it writes to a database.
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

TEST(OpFormatNode, AttributesAndChildren) {
    OpFormatNode node("root");
    EXPECT_TRUE(node.attribute("x").isNull());
    // Setting a name again replaces the value, even with one of another type: the number 1 becomes
    // the text "two", and the count of attributes stays 1.
    node.setAttribute("x", 1);
    node.setAttribute("x", QString("two"));
    EXPECT_EQ(node.attribute("x").toString(), "two");
    EXPECT_EQ(node.attributes().size(), 1u);
    // A null child is refused with false and adds no entry, so the count below is 2 and not 3.
    EXPECT_FALSE(node.addChild(nullptr));
    // The parent takes over the new node, so nothing here deletes it.
    EXPECT_TRUE(node.addChild(new OpFormatNode("a")));
    EXPECT_TRUE(node.addChild(new OpFormatNode("b")));
    ASSERT_EQ(node.children().size(), 2u);
    EXPECT_EQ(node.children()[1]->name(), "b");
    node.setName("renamed");
    EXPECT_EQ(node.name(), "renamed");
}

} // namespace
