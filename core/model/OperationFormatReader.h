#pragma once

#include <map>
#include <memory>
#include <string>

#include <QtCore/qcontainerfwd.h>

#include "core/model/MalvekExport.h"

class QSqlDatabase;
class QSqlRecord;

namespace Qel::Model {

class OpFormatNode;

// Reads the command database (SQLite, through Qt's QSQLITE driver) and returns
// the operations of one device family and transport as a tree of
// OpFormatNodes: the device root, its operations, their commands and, below
// each command, one node per component field. The database is opened read-only
// on the connection "qel_cmd_db", so only one reader may be open at a time.
// Every tree returned belongs to the caller.
class MALVEK_API OperationFormatReader {
public:
    OperationFormatReader();
    explicit OperationFormatReader(const std::map<std::string, std::string>& settings);
    explicit OperationFormatReader(const std::string& resourcePath);
    // Releases the connection and removes "qel_cmd_db" from Qt's list.
    ~OperationFormatReader();

    OperationFormatReader(const OperationFormatReader&) = delete;
    OperationFormatReader& operator=(const OperationFormatReader&) = delete;

    void setResourcePath(const std::string& path);
    std::string resourcePath() const;

    // Adds a hardware setting ("DeviceID", "OS", "Interface",
    // "Successive_Interface"); a key that exists throws QelCmdModuleException.
    void set(const std::string& key, const std::string& value);
    // The setting, or the empty text.
    std::string getSetting(const std::string& key) const;

    // Opens the database and reads its symbols. False, with a line on
    // standard output, when the file cannot be opened or has no usable
    // Symbol table.
    bool init();
    bool init(const std::string& path);

    // The tree for the reader's own settings ("DeviceID", "OS" and
    // "Interface" required; "Successive_Interface" defaults to empty).
    OpFormatNode* operations() const;
    // The tree for one device configuration. Throws QelCmdModuleException
    // when the database is not open or a query does not give the rows the
    // layout needs; nothing of a failed tree is left behind.
    OpFormatNode* operations(const std::string& deviceId, const std::string& os,
                             const std::string& interface,
                             const std::string& successiveInterface) const;
    // Adds the commands listed in the node's "Commands" attribute, each with
    // its components, and returns the node.
    OpFormatNode* commands(OpFormatNode* operation, const std::string& os,
                           const std::string& interface,
                           const std::string& successiveInterface) const;
    // Adds the fields listed in the node's "CmdComponents" attribute and
    // returns the node.
    OpFormatNode* components(OpFormatNode* command) const;

private:
    bool hasSetting(const std::string& key) const;
    std::string addSuccessiveInterfaceTo(const std::string& query, const std::string& value) const;
    bool isOpen() const;
    void releaseConnection();
    std::string symbol(const std::string& name) const;
    // The parts of the node's list attribute `key`, split at the UnionSeparate
    // symbol; none when the node has no such attribute. A null node or a
    // closed database throws.
    QStringList listOf(const OpFormatNode* node, const std::string& key) const;

    std::string m_resourcePath;
    std::map<std::string, std::string> m_settings;
    std::map<std::string, std::string> m_symbols;
    std::unique_ptr<QSqlDatabase> m_db;
};

} // namespace Qel::Model
