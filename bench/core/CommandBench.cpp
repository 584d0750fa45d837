// Serialising a command (with its time-out, length and checksum fields) and
// deserialising it again, against a plain memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/model/Component.h"
#include "core/model/Method.h"
#include "core/model/MethodFactory.h"

using Qel::Model::Component;
using Qel::Model::MethodFactory;

namespace {

// Each method is created by name and attached under that same name, which is the one invokeMethod
// is later given.
void addMethods(Component* c, std::initializer_list<const char*> names) {
    for (const char* n : names) c->addMethod(n, MethodFactory::instance()->create(n));
}

// Makes one field whose StartAddr is its byte offset in the command. Without bigEndian the
// attribute is left off altogether, which is not the same as passing "0". The result is a raw
// pointer that makeCommand hands on to addComponent.
Component* field(const std::string& name, int start, int length, const char* bigEndian = nullptr) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    // Gives 7, 38, 69 and so on, wrapping at 256: byte 9 is 286 - 256 = 30.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 31 + 7);
    auto* c = new Component(name, bytes.data(), length);
    c->addAttribute("StartAddr", std::to_string(start));
    c->addAttribute("ComponentLength", std::to_string(length));
    if (bigEndian != nullptr) c->addAttribute("BigEndian", bigEndian);
    addMethods(c, {"serialize", "deserialize", "value"});
    return c;
}

// A Vyl feature-report command of `size` bytes over HID_USB: report id, a
// two-byte length, the checksum, the command byte, a 4-byte address, a 2-byte
// time-out and the payload. The checksum covers everything up to Length.
std::unique_ptr<Component> makeCommand(int size) {
    // The sum of the fixed fields, 1 + 2 + 1 + 1 + 4 + 2, and so the offset of the payload. It has
    // to change together with the offsets below. A size of 64 leaves 53 payload bytes and 832
    // leaves 821; a size under 11 would make the payload length negative.
    const int header = 11;
    const int payload = size - header;
    // Gives the zero-length root component a valid pointer to pass.
    const unsigned char none = 0;
    auto cmd = std::make_unique<Component>("Vyl_84", &none, 0);
    cmd->addAttribute("CommandID", "Vyl_84_832B");
    cmd->addAttribute("OS", "Windows");
    cmd->addAttribute("Interface", "HID_USB");
    cmd->addAttribute("DeviceID", "Vyl");
    cmd->addAttribute("Successive_Interface", "HID_USB");
    cmd->addAttribute("ABSLength", std::to_string(size));
    cmd->addAttribute("HasVariableLen", "1");
    cmd->addAttribute("VariableLen", std::to_string(payload));
    cmd->addAttribute("Timeout", "1000");
    addMethods(cmd.get(), {"serialize", "deserialize"});
    cmd->addComponent("ReportId", field("ReportId", 0, 1));
    Component* length = field("Length", 1, 2, "1");
    // Together with VariableLen this adds up to ABSLength: 11 + 53 = 64.
    length->addAttribute("DefaultValue", std::to_string(header));
    cmd->addComponent("Length", length);
    Component* crc = field("CRC", 3, 1);
    // Refers to the first field by the name it was added under, so the two strings must stay the
    // same.
    crc->addAttribute("StartComponent", "ReportId");
    crc->addAttribute("OccupierLevel", "1");
    cmd->addComponent("CRC", crc);
    cmd->addComponent("Cmd", field("Cmd", 4, 1));
    cmd->addComponent("Address", field("Address", 5, 4, "1"));
    cmd->addComponent("Timeout", field("Timeout", 9, 2, "0"));
    cmd->addComponent("Data", field("Data", header, payload));
    return cmd;
}

void BM_SerializeCrcDeserialize(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    auto command = makeCommand(size);
    // A second command with the same layout, so that deserialising does not write into the one
    // being serialised. Both are built before the loop and reused, which keeps construction out of
    // the time.
    auto received = makeCommand(size);
    const std::vector<unsigned char> zeros(static_cast<std::size_t>(size), 0);
    Component wire("serialdata", zeros.data(), size);
    for (auto _ : state) {
        // The wire buffer links the two calls: the first is given it to fill, the second to read,
        // so their order matters.
        Qel::Model::invokeMethod<int>(command.get(), "serialize", &wire);
        Qel::Model::invokeMethod<int>(received.get(), "deserialize", &wire);
        benchmark::DoNotOptimize(received->subComponent("CRC")->data().data());
    }
    state.SetItemsProcessed(state.iterations());
    // Counts the command's size once per round trip, as BM_Memcpy does per copy, so the two byte
    // rates compare directly.
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_Memcpy(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> src(size, 0x5A), dst(size);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), size);
        benchmark::DoNotOptimize(dst.data());
        // Makes the written bytes count as observed, so the copy cannot be optimised away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<long>(size));
}

} // namespace

// Both benchmarks need the same sizes, or a result has no counterpart to compare with.
BENCHMARK(BM_SerializeCrcDeserialize)->Arg(64)->Arg(832);
BENCHMARK(BM_Memcpy)->Arg(64)->Arg(832);

BENCHMARK_MAIN();
