/*
 * Brings a core up on one device, runs commands on it and takes it down again. The boot overloads
 * end in start, which opens the session first, because the interval setting, the choice of
 * operations and the log container depend on it. doCommand carries one command through serialise,
 * submit, deserialise and verdict, while operationToRun finds and checks the named operations for
 * doOperation. The core owns its parts through raw pointers, which shutdown deletes and clears so
 * that the core can be booted again.
 */
#include "core/facade/QelCore.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QString>

#include "core/facade/AckDtr.h"
#include "core/facade/AckDtrException.h"
#include "core/facade/ComponentFactory.h"
#include "core/facade/CptFactoryFacade.h"
#include "core/facade/OperationFactory.h"
#include "core/model/AttributeKeys.h"
#include "core/model/Conversions.h"
#include "core/model/CrcMethods.h"
#include "core/model/Log.h"
#include "core/model/OpFormatNode.h"
#include "core/model/Operation.h"
#include "core/model/OperationFormatReader.h"
#include "core/model/OwnedMap.h"
#include "core/transport/DeviceSession.h"
#include "core/transport/RQPackage.h"
#include "platform/Paths.h"

namespace Qel::Model {

namespace DeviceKeys = AttributeKeys::DeviceKeys;
namespace CoreKeys = AttributeKeys::CoreKeys;

const std::string QelCore::IOInterval = CoreKeys::IOInterval;
const std::string QelCore::ReadTimeout = CoreKeys::ReadTimeout;
const std::string QelCore::WriteTimeout = CoreKeys::WriteTimeout;
const std::string QelCore::LogFileLocation = CoreKeys::LogFileLocation;
const std::string QelCore::LogFileName = CoreKeys::LogFileName;
const std::string QelCore::IOStatusReset = CoreKeys::IOStatusReset;

namespace {

constexpr char kCommandDatabase[] = "res/Command.db";
constexpr int kMaxSubmissions = 100;

std::vector<std::uint8_t> bytesOf(const Component& component)
{
    return std::vector<std::uint8_t>(component.data().begin(), component.data().end());
}

} // namespace

QelCore::QelCore() = default;

QelCore::~QelCore() { shutdown(); }

// ------------------------------------------------------------------- boot

void QelCore::boot() { start(nullptr, false, nullptr); }

// Passes withReader as true even for a null reader, so start reports the missing reader instead of
// falling back to the default database.
void QelCore::boot(const OperationFormatReader* reader) { start(nullptr, true, reader); }

void QelCore::boot(const std::map<std::string, std::string>& settings) { start(&settings, false, nullptr); }

void QelCore::boot(const std::map<std::string, std::string>& settings, const OperationFormatReader* reader)
{
    start(&settings, true, reader);
}

// Null settings mean a session made without any. After a throw, the members made so far stay in
// place until the next shutdown, which the next boot or the destructor runs.
void QelCore::start(const std::map<std::string, std::string>* settings, bool withReader,
                    const OperationFormatReader* reader)
{
    // A second boot must not leave the first device open and its operations
    // in the way of the new ones.
    shutdown();
    try {
        m_session = settings ? new DeviceSession(*settings) : new DeviceSession();
        m_ackDtr = new AckDtr();
        // Needs the new session, as setting this key to a value without one throws. It also
        // replaces the interval an earlier boot left in the core's settings, which shutdown keeps
        // and which would otherwise hide the new session's value in attribute.
        setAttribute(IOInterval, toString<int>(m_session->ioInterval()));
        if (withReader) {
            if (reader == nullptr)
                throw QelCoreException("empty format reader in QelCore ctor");
            initialFormat(reader);
        } else {
            initialFormat();
        }
        initialLog();
    } catch (const QelDeviceException& e) {
        throw QelCoreException(std::string("Initial qel device fail : ") + e.what());
    } catch (const AckDtrException& e) {
        throw QelCoreException(std::string("Initial qel device fail : ") + e.what());
    }
}

void QelCore::initialFormat()
{
    // Qt looks for its SQLite driver next to the program as well.
    const QString dir = QString::fromStdString(platform::programDir());
    QCoreApplication::addLibraryPath(dir);
    QCoreApplication::addLibraryPath(dir + QStringLiteral("/plugins"));

    OperationFormatReader reader(kCommandDatabase);
    if (!reader.init())
        throw QelCoreException("initial format reader fail");
    initialFormat(&reader);
}

void QelCore::initialFormat(const OperationFormatReader* reader)
{
    // The four attributes come from the open session, so this step cannot run before it exists.
    // The node tree is deleted when this function returns.
    const std::unique_ptr<OpFormatNode> root(
        reader->operations(m_session->attribute(DeviceKeys::DeviceType), m_session->attribute(DeviceKeys::OS),
                           m_session->attribute(DeviceKeys::Interface),
                           m_session->attribute(DeviceKeys::SuccessiveInterface)));
    OperationFactory factory;
    // A refused operation (a name held twice) would leave a partial set.
    if (!factory.build(root.get(), this))
        throw QelCoreException("initial format reader fail");
    // Cleared before the new one is made, so that a throw from the construction does not leave a
    // deleted pointer for shutdown to delete again.
    delete m_provider;
    m_provider = nullptr;
    m_provider = new CptFactoryFacade(new ComponentFactory(factory.prototypes()));
}

void QelCore::initialLog()
{
    initialLog(m_session ? m_session->attribute(DeviceKeys::Vid) + m_session->attribute(DeviceKeys::Pid)
                         : std::string());
}

void QelCore::initialLog(const std::string&)
{
    // The container takes no name. The session and its device are pointed at
    // the new container before the old one goes.
    auto fresh = std::make_unique<Log>();
    // If the session refuses the new container, it is pointed back at the old one, if there is
    // one, and the unique_ptr deletes the new one as the exception leaves.
    if (m_session == nullptr || !m_session->setLog(fresh.get())) {
        if (m_session != nullptr && m_log != nullptr)
            m_session->setLog(m_log);
        throw QelCoreException("set up log fail");
    }
    delete m_log;
    m_log = fresh.release();
}

// --------------------------------------------------------------- commands

_AckResult QelCore::doCommand(Component* command, Component* ack)
{
    // Checked outside the try block, so a null argument throws this message without the "Execute
    // command fail" prefix and leaves the session state alone.
    if (command == nullptr || ack == nullptr)
        throw QelCoreException("empty command for core");
    try {
        if (m_session == nullptr || m_ackDtr == nullptr)
            throw QelCoreException("no device in Qel Core");
        m_ackDtr->selectAnalyzer(command);

        const std::unique_ptr<Component> writeBuffer(newSerialData(toInt(command->attribute("ABSLength")), 0));
        const bool doWrite = toInt(command->attribute("DoWrite")) != 0;
        if (doWrite)
            invokeMethod<int>(command, "serialize", writeBuffer.get());

        const std::unique_ptr<Component> readBuffer(newSerialData(toInt(ack->attribute("ABSLength")), 0));
        const bool doRead = toInt(ack->attribute("DoRead")) != 0;
        if (doRead) {
            // The template goes into the read buffer (a feature-report read
            // takes its report id from byte 0). A template that still holds
            // a received Length outside its bytes cannot place its checksum;
            // every other field is written, and the read overwrites that byte.
            try {
                invokeMethod<int>(ack, "serialize", readBuffer.get());
            } catch (const CrcRangeException&) {
            }
        }

        // Copied before the first submission, since an answer overwrites the package's read
        // buffer. With DoRead 0 it holds ABSLength zeros.
        const std::vector<std::uint8_t> ackTemplate = bytesOf(*readBuffer);
        const std::unique_ptr<RQPackage> package(makePackage(bytesOf(*writeBuffer), ackTemplate, doWrite, doRead,
                                                             toInt(command->attribute("Timeout")),
                                                             toInt(ack->attribute("Timeout"))));
        if (!package)
            throw QelCoreException("make package fail");

        for (int submission = 0; submission < kMaxSubmissions; ++submission) {
            // The first submission already has the template from makePackage. The size test keeps
            // memcpy from being called for zero bytes.
            if (submission > 0 && !ackTemplate.empty()) {
                // Each resubmission asks with the template again, not with
                // what the failed answer left in the buffer.
                RQBuffer* read = package->buffer(RQPackage::ReadBuffer);
                std::memcpy(read->data, ackTemplate.data(), ackTemplate.size());
            }
            const int state = m_session->submit(package.get());
            // The answer is parsed whatever state was returned, and before analyze runs, because
            // the analyser is given ack together with the state. After several rounds the caller
            // finds the last answer in ack.
            if (doRead) {
                package->select(RQPackage::ReadBuffer);
                Component received("ACKData", package->data(), package->length());
                invokeMethod<int>(ack, "deserialize", &received);
            }
            // True asks for another submission. When the limit ends the loop instead, the verdict
            // the analyser holds at that point is returned, without an exception.
            if (!m_ackDtr->analyze(state, ack, m_session))
                break;
        }
        return m_ackDtr->result();
    } catch (const std::exception& e) {
        // One bad final state must not make every later command fail.
        if (m_session != nullptr)
            m_session->resetStatus();
        throw QelCoreException(std::string("Execute command fail : ") + e.what());
    }
}

// Does the checks of doOperation that do not depend on its template types, before the operation
// starts: an operation that declares three arguments refuses two or four components. A null name
// is looked up as the empty string.
Method* QelCore::operationToRun(const char* name, std::size_t given) const
{
    const std::string text = name ? name : "";
    auto it = m_operations.find(text);
    if (it == m_operations.end())
        throw QelCoreException("No such operation(" + text + ") in Qel Core");
    const std::size_t expected = it->second->arguments().size();
    if (given != expected)
        throw QelCmdModuleException("operation(" + text + ") takes " + std::to_string(expected) + " arguments, " +
                                    std::to_string(given) + " given");
    return it->second;
}

// ------------------------------------------------------------- attributes

std::string QelCore::attribute(const std::string& key) const
{
    if (key.empty())
        return std::string();
    // A key stored with an empty value counts as found and hides the device's attribute of the
    // same name.
    auto it = m_attributes.find(key);
    if (it != m_attributes.end())
        return it->second;
    return m_session ? m_session->attribute(key) : std::string();
}

void QelCore::setAttribute(const std::string& key, const std::string& value)
{
    // Stored first, so the value stays in the map even if the action below throws, as IOInterval
    // does without a session.
    m_attributes[key] = value;
    if (key == IOInterval) {
        if (value.empty())
            return;
        if (m_session == nullptr)
            throw QelCoreException("No specify device when setting IO interval");
        m_session->setIOInterval(toInt(value));
    } else if (key == LogFileLocation || key == LogFileName) {
        if (value.empty() || m_session == nullptr)
            return;
        const std::string device = m_session->attribute(DeviceKeys::Vid) + m_session->attribute(DeviceKeys::Pid);
        // With the value "out" and a device text of "1234" this passes "out/1234" for the location
        // key and "out-1234" for the name key. What takes effect is the fresh container, since
        // initialLog ignores the text.
        initialLog(value + (key == LogFileLocation ? "/" : "-") + device);
    } else if (key == IOStatusReset) {
        // The value plays no part: setting this key to anything, even an empty text, triggers the
        // reset.
        if (m_session != nullptr)
            m_session->resetStatus();
    }
}

std::string QelCore::operationAttr(const std::string& operation, const std::string& key) const
{
    auto it = m_operations.find(operation);
    return it == m_operations.end() ? std::string() : it->second->attribute(key);
}

bool QelCore::setOperationAttr(const std::string& key, const std::string& value, const std::string& operation)
{
    if (!operation.empty()) {
        auto it = m_operations.find(operation);
        return it != m_operations.end() && it->second->setAttribute(key, value);
    }
    bool all = true;
    for (auto& entry : m_operations)
        all = entry.second->setAttribute(key, value) && all; // every operation is visited
    return all;
}

bool QelCore::addOperation(const std::string& name, Operation* operation)
{
    if (operation == nullptr || m_operations.count(name) != 0)
        return false;
    m_operations.emplace(name, operation);
    return true;
}

const CptFactoryFacade* QelCore::componentProvider() const { return m_provider; }

// The pointer goes stale when a boot, a shutdown or a changed log setting replaces the container,
// so fetch it anew instead of keeping it.
qel::utility::log::Log* QelCore::log() { return m_log; }

// The session goes first, while the log container it points at still exists, and the log goes
// last. Each pointer is nulled after its delete, so the destructor's call after an explicit
// shutdown does not delete it twice.
void QelCore::shutdown()
{
    if (m_session != nullptr) {
        m_session->close();
        delete m_session;
        m_session = nullptr;
    }
    delete m_ackDtr;
    m_ackDtr = nullptr;
    ownedmap::deleteAll(m_operations);
    delete m_provider;
    m_provider = nullptr;
    delete m_log;
    m_log = nullptr;
}

Component* newSerialData(int length, int fill)
{
    // A negative length allocates like 0. Only the low eight bits of fill are used, so -1 fills
    // with 0xFF.
    const std::size_t count = length > 0 ? static_cast<std::size_t>(length) : 0;
    // One spare byte, so that an empty component still gets a valid pointer.
    const std::vector<unsigned char> bytes(count + 1, static_cast<unsigned char>(fill));
    return new Component("serialdata", bytes.data(), length);
}

} // namespace Qel::Model
