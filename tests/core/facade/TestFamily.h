#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/facade/OpFamilyRegistry.h"
#include "core/facade/OpInstanceFactory.h"
#include "core/facade/QelCore.h"
#include "core/model/Component.h"
#include "core/model/Operation.h"
#include "core/model/QelExceptions.h"

namespace facade_test {

// An operation of the test family: it sends one command and reads its
// acknowledgement through QelCore::doCommand. Each argument whose name is a
// field of the command is copied into that field before; an argument named
// "SerialData" that is not a command field receives the acknowledgement's
// SerialData bytes after; a command of variable length sends as many bytes as
// the "SerialData" argument holds. It returns the _AckResult.
class ExchangeOp : public Qel::Model::Operation {
public:
    ExchangeOp(const std::string& name, std::string commandId, std::string ackId)
        : Operation(name), m_commandId(std::move(commandId)), m_ackId(std::move(ackId))
    {
    }

    int callInt(Qel::Model::ArgRef target, Qel::Model::ArgCursor& args) override
    {
        using Qel::Model::Component;
        Qel::Model::QelCore* core = target.as<Qel::Model::QelCore>();
        const std::vector<Component*> given = collectArguments(args);
        Component* command = this->command(m_commandId);
        Component* ack = this->command(m_ackId);
        auto out = arguments().find("SerialData");
        if (out != arguments().end() && command->attribute("HasVariableLen") == "1")
            command->setAttribute("VariableLen", std::to_string(given.at(out->second)->size()));
        for (const auto& [name, position] : arguments()) {
            if (Component* field = command->subComponent(name))
                Component::copyValue(given.at(position), field);
        }
        const int result = core->doCommand(command, ack);
        if (out != arguments().end() && !command->hasSubComponent("SerialData"))
            Component::copyValue(ack->subComponent("SerialData"), given.at(out->second));
        return result;
    }

private:
    std::string m_commandId;
    std::string m_ackId;
};

// The classes of the test family: class name -> operation name, command, ack.
struct TestClass {
    std::string operation;
    std::string command;
    std::string ack;
};

inline const std::map<std::string, TestClass>& testClasses()
{
    static const std::map<std::string, TestClass> classes = {
        {"Ping_Kez_Test", {"PING", "Kez_87", "Kez_ACK"}},
        {"Read_Kez_Test", {"READ", "Kez_86", "Kez_ACK"}},
        {"Flash_Kez_Test", {"FLASH", "Kez_81", "Kez_ACK"}},
        {"Ping_Vyl_Test", {"PING", "Vyl_87", "Vyl_ACK_64B"}},
        {"Read_Vyl_Test", {"READ", "Vyl_86", "Vyl_ACK_64B"}},
        {"Packet_Vyl_Test", {"PACKET", "Vyl_84_320B", "Vyl_ACK_320B"}},
        {"Reset_Vyl_Test", {"RESET", "Vyl_82", "Vyl_scaffold_receive"}},
        {"Again_Ping_Test", {"PING", "Kez_87", "Kez_ACK"}},
    };
    return classes;
}

class TestFamilyFactory : public Qel::Model::AbstractOpInstanceFactory {
public:
    Qel::Model::Operation* create(const std::string& className) override
    {
        if (className.empty())
            return nullptr;
        auto it = testClasses().find(className);
        if (it == testClasses().end())
            throw Qel::Model::QelCmdModuleException("unknow name in mapping operation name( " + className +
                                                    " ) to operation object");
        return new ExchangeOp(it->second.operation, it->second.command, it->second.ack);
    }
};

// Registers the test family under "Kez" and "Vyl" for the guard's lifetime.
class TestFamilies {
public:
    TestFamilies() : m_kez("Kez", make), m_vyl("Vyl", make) {}

private:
    static std::unique_ptr<Qel::Model::AbstractOpInstanceFactory> make()
    {
        return std::make_unique<TestFamilyFactory>();
    }
    Qel::Model::ScopedOpFamily m_kez;
    Qel::Model::ScopedOpFamily m_vyl;
};

} // namespace facade_test
