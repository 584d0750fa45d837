/*
 * Supplies the reader tests with scratch folders, small SQLite files made from SQL text, and
 * operation trees read from the production database. ProductionTrees runs the reader's init() at
 * construction, reads a tree when its device, interface and successive values are first asked for,
 * and keeps it. Nodes returned from there stay owned by that object, so findField() hands out
 * borrowed pointers that end with it, while a component from buildCommand() belongs to the caller.
 */
#include "tests/core/model/reader/ReaderTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "core/facade/OperationFactory.h"
#include "core/model/Conversions.h"
#include "core/model/Method.h"
#include "core/model/MethodFactory.h"

using Qel::Model::Component;
using Qel::Model::OpFormatNode;

namespace ReaderTest {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    // The process id separates test programs that run at the same time, the counter separates
    // folders within one process. The removal below clears what an earlier process with the same
    // id may have left.
    m_path = std::filesystem::path(testing::TempDir()) /
             ("malvek_reader_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The overload with an error code reports a failure instead of throwing, which a destructor
    // must not do.
    std::filesystem::remove_all(m_path, ignored);
}

void writeDatabase(const std::string& path, const std::vector<std::string>& statements) {
    const QString connection = QStringLiteral("reader_test_writer");
    {
        // The handle and its queries live in an inner block because Qt requires them to be gone
        // before removeDatabase() is called for their connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        for (const std::string& statement : statements) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QString::fromStdString(statement)))
                << statement << ": " << query.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

std::string productionDatabase() {
    return std::string(LUNDRAX_TEST_BINARY_DIR) + "/tests/res/Command.db";
}

ProductionTrees::ProductionTrees() : m_reader(productionDatabase()), m_opened(m_reader.init()) {}

const OpFormatNode* ProductionTrees::tree(const std::string& device, const std::string& interface,
                                          const std::string& successive) {
    // A new key such as "Kez/HID_USB/NONE" gets an empty slot here, and the reference lets the
    // tree be stored without a second lookup.
    std::unique_ptr<OpFormatNode>& slot = m_trees[device + "/" + interface + "/" + successive];
    if (!slot)
        slot.reset(m_reader.operations(device, "Windows", interface, successive));
    return slot.get();
}

std::string attr(const OpFormatNode* node, const std::string& key) {
    const QVariant value = node->attribute(key);
    return value.isNull() ? std::string() : value.toString().toStdString();
}

int attrInt(const OpFormatNode* node, const std::string& key) {
    return Qel::Model::toInt(attr(node, key));
}

const OpFormatNode* findField(const OpFormatNode* command, const std::string& name) {
    for (const OpFormatNode* field : command->children())
        if (field->name() == name)
            return field;
    return nullptr;
}

std::unique_ptr<Component> buildCommand(const OpFormatNode* node) {
    Qel::Model::OperationFactory factory;
    return std::unique_ptr<Component>(factory.buildCommand(node));
}

} // namespace ReaderTest
