#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/model/QelExceptions.h"

#include "tests/core/facade/FacadeTestUtil.h"
#include "tests/core/model/reader/ReaderTestSupport.h"
#include "tests/core/transport/TransportTestUtil.h"

namespace facade_test {

// One device configuration of the command database, with the device map the
// device search gives for it.
struct Configuration {
    std::string name; // e.g. "Kez USB"
    std::string deviceType, interface, successive;
    std::map<std::string, std::string> device; // the device attribute map
};

// The six configurations; each device at its own path /dev/hidraw-<n>.
const std::vector<Configuration>& configurations();
const Configuration& configuration(const std::string& name);

// Writes a command database that binds the test family's operations
// (facade_test::testClasses) to every configuration: PING, READ and FLASH
// for Kez; PING, READ, PACKET (Vyl over USB only) and RESET for Vyl. The
// commands and their fields are copied from the production database.
// `extraOperations` rows ("DeviceID|Interface|Successive|UnderlyingOpID|
// OperationID|OpClassName|Input|Output|Commands") are added as well.
void writeTestDatabase(const std::string& path, const std::vector<std::string>& extraOperations = {});

using ReaderTest::TempFolder;

// Makes a folder the working directory for the guard's lifetime.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& dir);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

// Hex text ("09 03 6F 87") as bytes, padded with zeros to `size`.
Bytes frameBytes(const std::string& hex, std::size_t size);

// Runs f with its printed lines kept off the test output.
template <typename F>
auto quietly(F&& f)
{
    transport_test::StdoutCapture out;
    return f();
}

// The text of the QelCoreException f throws, or "(no error)".
template <typename F>
std::string coreErrorOf(F&& f)
{
    try {
        quietly([&] {
            f();
            return 0;
        });
    } catch (const Qel::Model::QelCoreException& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace facade_test
