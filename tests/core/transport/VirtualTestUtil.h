#pragma once

// Helpers of the tests that drive virtual controllers: bytes from hex text,
// frames from docs/wire-layout.md, a fixture with its own lock folder and the
// device search pointed at the virtual controllers.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/CrcMethods.h"
#include "core/transport/DeviceSession.h"
#include "core/transport/RQPackage.h"
#include "core/transport/VirtualDeviceSearch.h"
#include "platform/hid/VirtualController.h"
#include "TransportTestUtil.h"

namespace virtual_test {

using Bytes = std::vector<std::uint8_t>;

// "09 03 A9 81" -> bytes.
inline Bytes hex(const std::string& text)
{
    Bytes bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(token, nullptr, 16)));
    return bytes;
}

// count bytes first, first + 1, ... (each & 0xFF).
inline Bytes sequence(int first, int count)
{
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>((first + i) & 0xFF));
    return bytes;
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A frame padded with zeros to its report's size.
inline Bytes report(Bytes frame, std::size_t size)
{
    frame.resize(size, 0);
    return frame;
}

inline std::string show(const Bytes& bytes)
{
    std::string text;
    char buffer[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        text += buffer;
    }
    return text;
}

// Acknowledgements laid out by the rules of docs/wire-layout.md, built here
// from those rules (not by the controller's encoder): the tests check that
// this reproduces every example acknowledgement of the document.
enum class AckLayout {
    KezUsb,    // [1] Length = last index, [2] CRC, [3..4] Status, [5..6] ACK, [7..] data; 64 bytes
    HidI2c,    // [1] CRC to byte 57, [2..3] Status, [4..5] ACK, [6..] data; 58 bytes
    VylBridge, // [1..2] Length = last index, [3] CRC, [4..5] Status, [6..7] ACK, [8..] data; 64 bytes
    VylUsb     // [1..2] Length = end, [3] CRC, [4..5] Status, [6..7] ACK (EF BE), [8..] data
};

inline Bytes ack(AckLayout layout, int size, const Bytes& data = {}, bool dead = false, std::uint16_t status = 0,
                 int reportId = -1, int serial = -1)
{
    const bool vylUsb = layout == AckLayout::VylUsb;
    const int statusAt = layout == AckLayout::KezUsb ? 3 : layout == AckLayout::HidI2c ? 2 : 4;
    Bytes r{static_cast<std::uint8_t>(reportId >= 0 ? reportId : (vylUsb ? 0x21 : 0x0A))};
    if (layout == AckLayout::KezUsb)
        r.push_back(0);
    if (layout == AckLayout::VylBridge || vylUsb)
        r.insert(r.end(), {0, 0});
    r.push_back(0); // CRC
    r.insert(r.end(), {static_cast<std::uint8_t>(status >> 8), static_cast<std::uint8_t>(status)});
    const Bytes word = vylUsb ? (dead ? Bytes{0xAD, 0xDE} : Bytes{0xEF, 0xBE})
                              : (dead ? Bytes{0xDE, 0xAD} : Bytes{0xBE, 0xEF});
    r.insert(r.end(), word.begin(), word.end());
    if (serial >= 0)
        r.push_back(static_cast<std::uint8_t>(serial));
    r.insert(r.end(), data.begin(), data.end());
    const int end = static_cast<int>(r.size());
    if (layout == AckLayout::KezUsb)
        r[1] = static_cast<std::uint8_t>(end - 1);
    if (layout == AckLayout::VylBridge || vylUsb) {
        const int length = vylUsb ? end : end - 1;
        r[1] = static_cast<std::uint8_t>(length >> 8);
        r[2] = static_cast<std::uint8_t>(length);
    }
    Bytes padded = report(r, static_cast<std::size_t>(size));
    const int crcEnd = layout == AckLayout::HidI2c ? size : end;
    padded[static_cast<std::size_t>(statusAt - 1)] = static_cast<std::uint8_t>(
        Qel::Model::crc16Xmodem(padded.data() + statusAt, crcEnd - statusAt, nullptr) & 0xFF);
    return padded;
}

// The checksum byte of a command built by the same rules: coverage from the
// code (at codeAt) to the end offset.
inline Bytes withChecksum(Bytes frame, int crcAt, int codeAt, int end)
{
    frame[static_cast<std::size_t>(crcAt)] = static_cast<std::uint8_t>(
        Qel::Model::crc16Xmodem(frame.data() + codeAt, end - codeAt, nullptr) & 0xFF);
    return frame;
}

// What one submission gave: the final state and the acknowledgement bytes.
struct Exchange {
    int state = 0;
    Bytes ack;
};

inline Exchange submit(Qel::Model::DeviceSession& session, const Bytes& command, const Bytes& ackTemplate,
                       int timeoutMs = 1000, bool read = true)
{
    std::unique_ptr<Qel::Model::RQPackage> package(
        Qel::Model::makePackage(command, ackTemplate, true, read, timeoutMs, timeoutMs));
    Exchange e;
    {
        transport_test::StdoutCapture quiet; // retry lines of the state machine
        e.state = session.submit(package.get());
    }
    package->select(Qel::Model::RQPackage::ReadBuffer);
    e.ack.assign(package->data(), package->data() + package->length());
    return e;
}

// The frames a controller took as commands (writes and set-feature calls).
inline std::vector<Bytes> written(const platform::VirtualController& controller, bool okOnly = true)
{
    std::vector<Bytes> out;
    for (const platform::FrameRecord& f : controller.frames())
        if ((f.call == platform::FrameRecord::Write || f.call == platform::FrameRecord::SetFeature)
            && (f.ok || !okOnly))
            out.push_back(f.bytes);
    return out;
}

// Its own lock folder, and the device search over virtual controllers.
class VirtualFixture : public ::testing::Test {
protected:
    void SetUp() override { devices = std::make_unique<Qel::Model::VirtualDeviceSearch>(); }
    void TearDown() override { devices.reset(); }

    transport_test::LockFolder locks{"lundrax_vlocks"};
    std::unique_ptr<Qel::Model::VirtualDeviceSearch> devices;
};

} // namespace virtual_test
