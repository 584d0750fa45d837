/*
 * Builds a tree of OpFormatNodes from SQL queries against the command database. init() has to
 * succeed first, since it opens the connection and loads the symbols that separate the entries of
 * the list columns. operations() then makes one node per joined row and passes it to commands(),
 * which looks up each listed command and passes that node to components() for its fields. Each
 * level takes its list from the attributes copied out of the row one level up. Problems while
 * building throw QelCmdModuleException, whereas a failed init() returns false.
 */
#include "core/model/OperationFormatReader.h"

#include <cstdio>
#include <vector>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "core/model/Conversions.h"
#include "core/model/OpFormatNode.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

namespace {

const QString kConnectionName = QStringLiteral("qel_cmd_db");
const std::string kUnionSeparate = "UnionSeparate";
const std::string kMulti = "Multi";
// The line feed puts the failed query, which is appended to this text, on a line of its own.
const std::string kQueryFail = "Query fail on \n";

std::string text(const QVariant& value) { return value.toString().toStdString(); }

// The list parts between separators, each trimmed and single-spaced; parts
// that are empty or blank are dropped.
QStringList splitList(const QString& list, const QString& separator) {
    QStringList parts;
    // SkipEmptyParts drops only parts of length zero; a part made of blanks survives the split and
    // is caught by the test after simplified(). With a comma as separator, " a ,, ,b  c" gives "a"
    // and "b c".
    for (const QString& part : list.split(separator, Qt::SkipEmptyParts, Qt::CaseSensitive)) {
        const QString simplified = part.simplified();
        if (!simplified.isEmpty())
            parts << simplified;
    }
    return parts;
}

// Runs the query and returns every row (QSQLITE reports no size, so the rows
// are counted by stepping through them). A query that SQLite refuses throws.
std::vector<QSqlRecord> selectAll(const QSqlDatabase& db, const std::string& queryText) {
    QSqlQuery query(db);
    // Has to be set before exec(). The rows are read once from front to back, so Qt need not cache
    // them for moving backwards.
    query.setForwardOnly(true);
    if (!query.exec(QString::fromStdString(queryText)))
        throw QelCmdModuleException(kQueryFail + queryText);
    std::vector<QSqlRecord> rows;
    while (query.next())
        rows.push_back(query.record());
    // next() returns false both at the end of the rows and on an error, so only lastError() tells
    // a complete result from one that broke off.
    if (query.lastError().isValid())
        throw QelCmdModuleException(kQueryFail + queryText);
    return rows;
}

// When two columns share a name, the later one wins, because setAttribute overwrites. In the
// joined operation query UnderlyingOpID occurs twice, but the join condition makes both values
// equal.
void copyColumns(const QSqlRecord& row, OpFormatNode* node) {
    for (int i = 0; i < row.count(); ++i)
        node->setAttribute(row.fieldName(i).toStdString(), row.value(i));
}

} // namespace

OperationFormatReader::OperationFormatReader() = default;

OperationFormatReader::OperationFormatReader(const std::map<std::string, std::string>& settings)
    : m_settings(settings) {}

OperationFormatReader::OperationFormatReader(const std::string& resourcePath)
    : m_resourcePath(resourcePath) {}

OperationFormatReader::~OperationFormatReader() { releaseConnection(); }

// Only stores the path; a database that is already open stays in use until the next init().
void OperationFormatReader::setResourcePath(const std::string& path) { m_resourcePath = path; }

std::string OperationFormatReader::resourcePath() const { return m_resourcePath; }

void OperationFormatReader::set(const std::string& key, const std::string& value) {
    // A setting can be given once only, and those passed to the constructor count as given.
    if (hasSetting(key))
        throw QelCmdModuleException("there is existed setting(" + key + ") in operation format reader");
    m_settings[key] = value;
}

std::string OperationFormatReader::getSetting(const std::string& key) const {
    auto it = m_settings.find(key);
    return it == m_settings.end() ? std::string() : it->second;
}

bool OperationFormatReader::hasSetting(const std::string& key) const {
    return m_settings.count(key) != 0;
}

void OperationFormatReader::releaseConnection() {
    // A reader that has not opened anything must leave the shared connection name alone, as it may
    // belong to another reader.
    if (!m_db)
        return;
    // The handle must be gone before the connection is removed, or Qt keeps
    // complaining that the connection is still in use.
    m_db.reset();
    QSqlDatabase::removeDatabase(kConnectionName);
}

// Both tests are needed: after a failed open() in init() the handle still exists but is not open.
bool OperationFormatReader::isOpen() const { return m_db && m_db->isOpen(); }

std::string OperationFormatReader::symbol(const std::string& name) const {
    auto it = m_symbols.find(name);
    return it == m_symbols.end() ? std::string() : it->second;
}

bool OperationFormatReader::init(const std::string& path) {
    setResourcePath(path);
    return init();
}

// Can be called again to reopen or to switch files. The old connection is released and the old
// symbols are cleared first, so nothing from an earlier database is mixed into the new one.
bool OperationFormatReader::init() {
    releaseConnection();
    m_symbols.clear();

    m_db = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName));
    m_db->setDatabaseName(QString::fromStdString(m_resourcePath));
    // Read-only: QSQLITE would otherwise create an empty file for a missing
    // database and fail only later, leaving the empty file behind.
    m_db->setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!m_db->open()) {
        std::printf("open db %s fail : %s\n", m_resourcePath.c_str(),
                    m_db->lastError().text().toStdString().c_str());
        std::fflush(stdout);
        return false;
    }

    std::vector<QSqlRecord> symbols;
    try {
        symbols = selectAll(*m_db, "SELECT * FROM Symbol");
    } catch (const QelCmdModuleException&) {
        // The query object inside selectAll is already destroyed when the exception arrives here,
        // so no query still uses the connection that is being removed.
        releaseConnection();
        std::printf("set query fail\n");
        std::fflush(stdout);
        return false;
    }
    // The first column is the symbol's name and the second its text; for a repeated name the last
    // row wins.
    for (const QSqlRecord& row : symbols)
        m_symbols[text(row.value(0))] = text(row.value(1));

    // Every list in the database is split at these two symbols; without them
    // no command could be read.
    for (const std::string& name : {kUnionSeparate, kMulti}) {
        // symbol() returns the empty text for an absent name too, so this one test covers a
        // missing row and a blank value.
        if (symbol(name).empty()) {
            releaseConnection();
            std::printf("missing symbol %s in command database\n", name.c_str());
            std::fflush(stdout);
            return false;
        }
    }
    return true;
}

// The condition is added even for an empty value. It then asks for rows whose column holds the
// empty text; rows with NULL there do not match, since a comparison with NULL is never true in
// SQL.
std::string OperationFormatReader::addSuccessiveInterfaceTo(const std::string& query,
                                                            const std::string& value) const {
    return query + " AND " + "Successive_Interface" + "='" + value + "'";
}

QStringList OperationFormatReader::listOf(const OpFormatNode* node, const std::string& key) const {
    if (!node)
        throw QelCmdModuleException("empty pointer");
    const QVariant list = node->attribute(key);
    // A missing attribute and a NULL column both mean an empty list. This is tested before the
    // database state, so a node without a list gives no error even when the database is closed.
    if (list.isNull())
        return {};
    if (!isOpen())
        throw QelCmdModuleException("database doesn't be opened");
    return splitList(list.toString(), QString::fromStdString(symbol(kUnionSeparate)));
}

OpFormatNode* OperationFormatReader::operations() const {
    if (!hasSetting("DeviceID") || !hasSetting("OS") || !hasSetting("Interface"))
        throw QelCmdModuleException("missing HW setting in operation format reader");
    return operations(getSetting("DeviceID"), getSetting("OS"), getSetting("Interface"),
                      getSetting("Successive_Interface"));
}

OpFormatNode* OperationFormatReader::operations(const std::string& deviceId, const std::string& os,
                                                const std::string& interface,
                                                const std::string& successiveInterface) const {
    if (!isOpen())
        throw QelCmdModuleException("database doesn't be opened");

    // The OS takes no part in choosing operations; it is only handed on to commands(), where it
    // selects the matching command rows.
    std::string query = std::string("SELECT * FROM Operation ") +
                        " \t\t\t\tINNER JOIN UnderlyingOperation \t\t\t\t"
                        "ON Operation.UnderlyingOpID=UnderlyingOperation.UnderlyingOpID \t\t\t\t" +
                        "WHERE Operation.DeviceID='" + deviceId + "' AND " + "Operation.Interface='" +
                        interface + "'";
    query = addSuccessiveInterfaceTo(query, successiveInterface);

    const std::vector<QSqlRecord> rows = selectAll(*m_db, query);
    if (rows.empty())
        throw QelCmdModuleException(kQueryFail + query);

    // unique_ptrs hold the root and the node being built until they are handed over, so an
    // exception from any step below deletes the whole partial tree.
    auto root = std::make_unique<OpFormatNode>(deviceId);
    root->setAttribute("DeviceID", QString::fromStdString(deviceId));
    for (const QSqlRecord& row : rows) {
        auto node = std::make_unique<OpFormatNode>();
        copyColumns(row, node.get());
        const QVariant id = node->attribute("UnderlyingOpID");
        if (id.isNull())
            throw QelCmdModuleException("empty underlying operation ID");
        // The ID is known only after the columns are copied, which is why the node is created
        // without a name.
        node->setName(text(id));
        commands(node.get(), os, interface, successiveInterface);
        if (!root->addChild(node.release()))
            throw QelCmdModuleException("add node fail");
    }
    return root.release();
}

// Works directly on the caller's node: when a later command fails, the ones added before it remain
// as children.
OpFormatNode* OperationFormatReader::commands(OpFormatNode* operation, const std::string& os,
                                              const std::string& interface,
                                              const std::string& successiveInterface) const {
    for (const QString& part : listOf(operation, "Commands")) {
        const std::string id = part.toStdString();
        std::string query = "SELECT * FROM Command WHERE CommandID='" + id + "' AND " + "OS='" + os +
                            "' AND " + "Interface='" + interface + "'";
        query = addSuccessiveInterfaceTo(query, successiveInterface);

        const std::vector<QSqlRecord> rows = selectAll(*m_db, query);
        // The ID, OS and interfaces together must pick exactly one row; no match and an ambiguous
        // match are both errors.
        if (rows.size() != 1)
            throw QelCmdModuleException(kQueryFail + query);

        auto node = std::make_unique<OpFormatNode>(id);
        copyColumns(rows.front(), node.get());
        // Must come after copyColumns, because components() reads the field list and the lookup
        // keys from this node's attributes.
        components(node.get());
        if (!operation->addChild(node.release()))
            throw QelCmdModuleException("add node fail");
    }
    return operation;
}

// Each list entry names a table, "CP_" plus the component's name, and how many rows it must
// supply. If the Multi symbol were "*", the entry "Data * 3" would read table CP_Data and add
// three nodes named Data. Rows stored for the command itself take precedence over the device's
// default row.
OpFormatNode* OperationFormatReader::components(OpFormatNode* command) const {
    const QStringList parts = listOf(command, "CmdComponents");
    const QString multi = QString::fromStdString(symbol(kMulti));
    const std::string commandId = text(command->attribute("CommandID"));
    const std::string interface = text(command->attribute("Interface"));
    const std::string os = text(command->attribute("OS"));
    const std::string successive = text(command->attribute("Successive_Interface"));
    const std::string deviceId = text(command->attribute("DeviceID"));

    for (const QString& part : parts) {
        // "Name" or "Name<Multi>count"; blanks around either element are ignored.
        const QStringList elements = splitList(part, multi);
        if (elements.isEmpty())
            throw QelCmdModuleException("Invalid component(single one) format at" + part.toStdString());
        const std::string name = elements.at(0).toStdString();
        // Without a count exactly one row is expected. A count below 1 cannot pass: it differs
        // from the size of any non-empty result, and the default branch accepts 1 only.
        const int count = elements.size() > 1 ? toInt(elements.at(1).toStdString()) : 1;

        const std::string table = "CP_" + name;
        // The same query serves for the command's own ID and for the default ID; only the
        // CommandID differs.
        auto queryFor = [&](const std::string& id) {
            std::string query = "SELECT * FROM " + table + " WHERE " + " CommandID='" + id + "' AND " +
                                " Interface='" + interface + "' AND " + " OS='" + os + "'";
            return addSuccessiveInterfaceTo(query, successive);
        };

        const std::string query = queryFor(commandId);
        std::vector<QSqlRecord> rows = selectAll(*m_db, query);
        if (!rows.empty()) {
            // The size is made signed before comparing, so a negative count is not converted to a
            // huge unsigned number.
            if (static_cast<long long>(rows.size()) != count)
                throw QelCmdModuleException(kQueryFail + query);
        } else {
            // With the DeviceID "X1" the fallback row is the one whose CommandID is "X1_default".
            // It is tried only when the command has no rows of its own.
            const std::string defaultQuery = queryFor(deviceId + "_" + "default");
            rows = selectAll(*m_db, defaultQuery);
            if (rows.size() != 1)
                throw QelCmdModuleException(kQueryFail + defaultQuery);
            // The single default row cannot fill several fields, so a repeated component needs its
            // own rows.
            if (count != 1)
                throw QelCmdModuleException("Customize comopnent souldn't use default setting");
        }

        // Both branches above guarantee that count equals rows.size(), so at() stays in range and
        // each row becomes one node.
        for (int r = 0; r < count; ++r) {
            auto node = std::make_unique<OpFormatNode>(name);
            copyColumns(rows.at(static_cast<std::size_t>(r)), node.get());
            if (!command->addChild(node.release()))
                throw QelCmdModuleException("add node fail");
        }
    }
    return command;
}

} // namespace Qel::Model
