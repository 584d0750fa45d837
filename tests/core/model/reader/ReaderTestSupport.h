#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/model/Component.h"
#include "core/model/OpFormatNode.h"
#include "core/model/OperationFormatReader.h"
#include "tests/core/model/reader/CommandTree.h"

namespace ReaderTest {

// A fresh, uniquely named folder under the test temp dir, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Writes an SQLite file with the given statements (through a connection of
// its own, closed again before returning). Fails the test on an SQL error.
void writeDatabase(const std::string& path, const std::vector<std::string>& statements);

// The database the build made from res/command_db.sql.
std::string productionDatabase();

// A reader on the production database with the operation tree of each device
// configuration (OS "Windows") read once, on first use.
class ProductionTrees {
public:
    ProductionTrees();
    // True when the database opened.
    bool opened() const { return m_opened; }
    const Qel::Model::OpFormatNode* tree(const std::string& device, const std::string& interface,
                                         const std::string& successive);

private:
    Qel::Model::OperationFormatReader m_reader;
    bool m_opened;
    std::map<std::string, std::unique_ptr<Qel::Model::OpFormatNode>> m_trees;
};

// The text of a node attribute ("" when absent or null).
std::string attr(const Qel::Model::OpFormatNode* node, const std::string& key);
int attrInt(const Qel::Model::OpFormatNode* node, const std::string& key);

// The child field node of that name; null if none.
const Qel::Model::OpFormatNode* findField(const Qel::Model::OpFormatNode* command, const std::string& name);

// Builds a command (or acknowledgement) component from its node with the
// operation factory: attributes copied as text, methods made by name, one
// sub-component per field node, each holding its DefaultValue.
std::unique_ptr<Qel::Model::Component> buildCommand(const Qel::Model::OpFormatNode* node);

} // namespace ReaderTest
