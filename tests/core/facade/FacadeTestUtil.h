#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/Component.h"
#include "core/model/Method.h"
#include "core/model/MethodFactory.h"
#include "tests/core/transport/TransportTestUtil.h"

namespace facade_test {

using Qel::Model::Component;
using Bytes = std::vector<std::uint8_t>;

// One byte field of a hand-built frame.
struct FieldSpec {
    std::string name;
    int start;
    int length;
};

// A frame component as the operation factory makes one from the database:
// the given text attributes, the methods "serialize,deserialize,checkCrc",
// and one big-endian field per FieldSpec entry holding 0 (the checksum field "CRC"
// covers from "Status" on).
inline std::unique_ptr<Component> frame(const std::string& id, const std::map<std::string, std::string>& attributes,
                                        const std::vector<FieldSpec>& fields)
{
    auto* factory = Qel::Model::MethodFactory::instance();
    auto command = std::make_unique<Component>(id, 0, true);
    command->addAttribute("CommandID", id);
    for (const auto& [key, value] : attributes)
        command->addAttribute(key, value);
    for (const char* method : {"serialize", "deserialize", "checkCrc"})
        command->addMethod(method, factory->create(method));
    for (const FieldSpec& spec : fields) {
        const std::vector<unsigned char> zeros(static_cast<std::size_t>(spec.length) + 1, 0);
        auto field = std::make_unique<Component>(spec.name, zeros.data(), spec.length);
        field->addAttribute("StartAddr", std::to_string(spec.start));
        field->addAttribute("ComponentLength", std::to_string(spec.length));
        field->addAttribute("BigEndian", "1");
        if (spec.name == "CRC") {
            field->addAttribute("OccupierLevel", "1");
            field->addAttribute("StartComponent", "Status");
        }
        for (const char* method : {"serialize", "deserialize", "value"})
            field->addMethod(method, factory->create(method));
        command->addComponent(spec.name, field.release());
    }
    return command;
}

// Writes the low bytes of value into the named field (big-endian).
inline void setField(Component* frame, const std::string& name, unsigned value)
{
    Component* field = frame->subComponent(name);
    ASSERT_NE(nullptr, field) << name;
    Component::insertValue(value, field, 0, static_cast<unsigned>(field->size()));
}

inline void setBytes(Component* frame, const std::string& name, const Bytes& bytes)
{
    Component* field = frame->subComponent(name);
    ASSERT_NE(nullptr, field) << name;
    const Component source("source", bytes.data(), static_cast<int>(bytes.size()));
    Component::insertValue(&source, field, 0, static_cast<unsigned>(bytes.size()));
}

// The frame serialised into a buffer of its ABSLength.
inline Bytes serialised(Component* frame)
{
    const int size = std::stoi(frame->attribute("ABSLength"));
    const std::vector<unsigned char> zeros(static_cast<std::size_t>(size) + 1, 0);
    Component buffer("buffer", zeros.data(), size);
    Qel::Model::invokeMethod<int>(frame, "serialize", &buffer);
    return Bytes(buffer.data().begin(), buffer.data().end());
}

// Reads bytes into the frame's fields as the core does with a received report.
inline void receive(Component* frame, const Bytes& bytes)
{
    Component received("ACKData", bytes.data(), static_cast<int>(bytes.size()));
    Qel::Model::invokeMethod<int>(frame, "deserialize", &received);
}

using transport_test::LockFolder;

} // namespace facade_test
