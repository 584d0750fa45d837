/*
 * Builds what the core tests boot on: a fixed table of device configurations, a small SQLite
 * command database and zero-padded frames. The writer fills one table that binds a device type and
 * bus to an operation id and another that describes that id, then copies the commands and their
 * field rows out of the attached production database. The bus names in the configuration table and
 * in the writer's rows have to agree, because they decide which operations a booted core gets. The
 * writer needs a path without these tables, and the directory guard acts on the whole process.
 */
#include "tests/core/facade/CoreTestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

#include "tests/core/transport/VirtualTestUtil.h"

namespace facade_test {

namespace {

// The vid, OS and hubId are the same for every device, so a boot filtered on hubId 0003 matches
// several devices at once, while pid follows the type (0101 for Kez, 0202 otherwise).
std::map<std::string, std::string> deviceMap(const std::string& path, const std::string& type,
                                             const std::string& protocol, const std::string& interface,
                                             const std::string& successive, const std::string& port)
{
    std::map<std::string, std::string> d = {{"DevicePath", path},  {"DeviceType", type},
                                            {"Protocol", protocol}, {"Interface", interface},
                                            {"Successive_Interface", successive}, {"OS", "Windows"},
                                            {"vid", "1a2b"},         {"pid", type == "Kez" ? "0101" : "0202"},
                                            {"portId", port},       {"hubId", "0003"}};
    // Tests the protocol and not the successive interface, so the Vyl bridge gets this entry as
    // well as plain Vyl USB; Vyl I2C does not.
    if (type == "Vyl" && protocol == "HID_USB")
        d["WRApi"] = "WR_SYNCH_HID_CONTROL";
    if (successive == "I2C")
        d["SubProtocol"] = "HID_USB_BRIDGE";
    return d;
}

// The assertion returns from this helper only. A failed statement marks the test as failed, but
// the caller goes on with its next statement.
void exec(QSqlDatabase& db, const std::string& statement)
{
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QString::fromStdString(statement)))
        << statement << ": " << query.lastError().text().toStdString();
}

} // namespace

const std::vector<Configuration>& configurations()
{
    // Built once on first use and kept until the program ends, so references from configuration()
    // stay valid in a test. The paths must stay distinct because the scripted devices are looked
    // up by them.
    static const std::vector<Configuration> list = {
        {"Kez USB", "Kez", "HID_USB", "NONE", deviceMap("/dev/hidraw-1", "Kez", "HID_USB", "HID_USB", "NONE", "0001")},
        {"Kez I2C", "Kez", "HID_I2C", "NONE", deviceMap("/dev/hidraw-2", "Kez", "HID_I2C", "HID_I2C", "NONE", "4096")},
        {"Kez bridge", "Kez", "HID_USB", "I2C",
         deviceMap("/dev/hidraw-3", "Kez", "HID_USB", "HID_USB", "I2C", "0002")},
        {"Vyl USB", "Vyl", "HID_USB", "NONE", deviceMap("/dev/hidraw-4", "Vyl", "HID_USB", "HID_USB", "NONE", "0004")},
        {"Vyl I2C", "Vyl", "HID_I2C", "NONE", deviceMap("/dev/hidraw-5", "Vyl", "HID_I2C", "HID_I2C", "NONE", "4095")},
        {"Vyl bridge", "Vyl", "HID_USB", "I2C",
         deviceMap("/dev/hidraw-6", "Vyl", "HID_USB", "HID_USB", "I2C", "0006")},
    };
    return list;
}

const Configuration& configuration(const std::string& name)
{
    // The name must match exactly; an unknown one throws, so a mistyped name ends the test instead
    // of picking a wrong device.
    for (const Configuration& c : configurations())
        if (c.name == name)
            return c;
    throw std::runtime_error("no configuration " + name);
}

void writeTestDatabase(const std::string& path, const std::vector<std::string>& extraOperations)
{
    // DeviceID, Interface, Successive_Interface, UnderlyingOpID; then the
    // underlying rows.
    std::vector<std::string> operations;
    const std::vector<std::pair<std::string, std::string>> kezBuses = {
        {"HID_USB", "NONE"}, {"HID_I2C", "NONE"}, {"HID_USB", "I2C"}};
    // Three buses times three ids give nine rows, but only three underlying rows: the Kez
    // operations are described once and shared by every bus.
    for (const auto& [interface, successive] : kezBuses)
        for (const char* id : {"K_PING", "K_READ", "K_FLASH"})
            operations.push_back("'Kez','" + interface + "','" + successive + "','" + id + "'");
    for (const char* id : {"V_PING", "V_READ_USB", "V_PACKET", "V_RESET"})
        operations.push_back(std::string("'Vyl','HID_USB','NONE','") + id + "'");
    // Plain Vyl USB has its own read with a Mode argument. I2C and the bridge share V_READ_I2C
    // without it, and get no PACKET.
    for (const auto& [interface, successive] : std::vector<std::pair<std::string, std::string>>{
             {"HID_I2C", "NONE"}, {"HID_USB", "I2C"}})
        for (const char* id : {"V_PING", "V_READ_I2C", "V_RESET"})
            operations.push_back("'Vyl','" + interface + "','" + successive + "','" + id + "'");

    std::vector<std::string> underlying = {
        "'K_PING','PING','Ping_Kez_Test','VOID','VOID','Kez_87,Kez_ACK'",
        "'K_READ','READ','Read_Kez_Test','Address,SuffixLen','SerialData','Kez_86,Kez_ACK'",
        "'K_FLASH','FLASH','Flash_Kez_Test','VOID','VOID','Kez_81,Kez_ACK'",
        "'V_PING','PING','Ping_Vyl_Test','VOID','VOID','Vyl_87,Vyl_ACK_64B'",
        "'V_READ_USB','READ','Read_Vyl_Test','Mode,Address,SuffixLen','SerialData','Vyl_86,Vyl_ACK_64B'",
        "'V_READ_I2C','READ','Read_Vyl_Test','Address,SuffixLen','SerialData','Vyl_86,Vyl_ACK_64B'",
        "'V_PACKET','PACKET','Packet_Vyl_Test','Address,SerialData','VOID','Vyl_84_320B,Vyl_ACK_320B'",
        "'V_RESET','RESET','Reset_Vyl_Test','VOID','VOID','Vyl_82,Vyl_scaffold_receive'",
    };
    for (const std::string& row : extraOperations) {
        // The cells are parted by '|' because the last one may hold a comma list such as
        // Kez_87,Kez_ACK. They are quoted without escaping, so a cell must not contain a single
        // quote.
        QStringList cells = QString::fromStdString(row).split(QLatin1Char('|'));
        ASSERT_EQ(9, cells.size()) << row;
        std::vector<std::string> quoted;
        for (const QString& cell : cells)
            quoted.push_back("'" + cell.toStdString() + "'");
        // Cell 3 goes into both tables as the key that joins them: K_PING2 ends the Operation row
        // and starts the underlying row.
        operations.push_back(quoted[0] + "," + quoted[1] + "," + quoted[2] + "," + quoted[3]);
        underlying.push_back(quoted[3] + "," + quoted[4] + "," + quoted[5] + "," + quoted[6] + "," + quoted[7] + "," +
                             quoted[8]);
    }

    // Filters both the Command table and the field tables. An extra operation may only use
    // commands named here, since others are not copied.
    const std::string commands = "'Kez_81','Kez_86','Kez_87','Kez_ACK','Vyl_82','Vyl_84_320B','Vyl_86','Vyl_87',"
                                 "'Vyl_ACK_64B','Vyl_ACK_320B','Vyl_scaffold_receive'";
    const QString connection = QStringLiteral("facade_test_writer");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        exec(db, "ATTACH DATABASE '" + ReaderTest::productionDatabase() + "' AS p");
        // CREATE TABLE fails on an existing table, so a second database needs a new path rather
        // than a rewrite of the first.
        exec(db, "CREATE TABLE Symbol AS SELECT * FROM p.Symbol");
        exec(db, "CREATE TABLE UnderlyingOperation (UnderlyingOpID TEXT, OperationID TEXT, OpClassName TEXT, "
                 "Input TEXT, Output TEXT, Commands TEXT)");
        exec(db, "CREATE TABLE Operation (DeviceID TEXT, Interface TEXT, Successive_Interface TEXT, "
                 "UnderlyingOpID TEXT)");
        for (const std::string& row : operations)
            exec(db, "INSERT INTO Operation VALUES (" + row + ")");
        for (const std::string& row : underlying)
            exec(db, "INSERT INTO UnderlyingOperation VALUES (" + row + ")");
        exec(db, "CREATE TABLE Command AS SELECT * FROM p.Command WHERE CommandID IN (" + commands + ")");

        std::vector<std::string> fieldTables;
        {
            // The names are collected first and the query is gone before the DETACH below, because
            // SQLite refuses to detach a database that a statement is still reading. The escaped
            // underscore is literal; unescaped, LIKE would take it as any one character.
            QSqlQuery tables(db);
            ASSERT_TRUE(tables.exec("SELECT name FROM p.sqlite_master WHERE type='table' AND name LIKE 'CP\\_%' "
                                    "ESCAPE '\\'"));
            while (tables.next())
                fieldTables.push_back(tables.value(0).toString().toStdString());
        }
        ASSERT_FALSE(fieldTables.empty());
        for (const std::string& table : fieldTables)
            exec(db, "CREATE TABLE " + table + " AS SELECT * FROM p." + table + " WHERE CommandID IN (" + commands +
                         ")");
        exec(db, "DETACH DATABASE p");
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// The previous directory is read in the initializer list, before the body changes it.
WorkingDirectory::WorkingDirectory(const std::filesystem::path& dir) : m_previous(std::filesystem::current_path())
{
    std::filesystem::current_path(dir);
}

WorkingDirectory::~WorkingDirectory()
{
    // The overload with an error code does not throw, which matters in a destructor that may run
    // while a failed test unwinds.
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

Bytes frameBytes(const std::string& hex, std::size_t size)
{
    Bytes bytes = virtual_test::hex(hex);
    // Only grows the frame; longer text is kept whole. Five bytes with size 64 get 59 zeros, and a
    // size equal to the byte count adds none.
    if (bytes.size() < size)
        bytes.resize(size, 0);
    return bytes;
}

} // namespace facade_test
