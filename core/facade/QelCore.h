#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <type_traits>

#include "core/facade/AckResult.h"
#include "core/model/ArgCursor.h"
#include "core/model/Component.h"
#include "core/model/MalvekExport.h"
#include "core/model/Method.h"
#include "core/model/QelExceptions.h"

namespace qel::utility::log {
class Log;
}

namespace Qel::Model {

class AckDtr;
class CptFactoryFacade;
class DeviceSession;
class Operation;
class OperationFormatReader;
class QelCore;

template <typename... A>
int doOperation(QelCore* core, const char* name, A... args);

// The entry point of the core library: boot it on a controller, then run the
// controller's named operations (doOperation) or single commands (doCommand).
// A core is used from one thread at a time; every command is synchronous.
class MALVEK_API QelCore {
public:
    // Setting keys with an effect in setAttribute.
    static const std::string IOInterval;      // the session's pause between write and read, in ms
    static const std::string ReadTimeout;     // stored only
    static const std::string WriteTimeout;    // stored only
    static const std::string LogFileLocation; // re-creates the log container
    static const std::string LogFileName;     // re-creates the log container
    static const std::string IOStatusReset;   // resets the session's state machine

    QelCore();
    ~QelCore();
    QelCore(const QelCore&) = delete;
    QelCore& operator=(const QelCore&) = delete;

    // Opens the first controller found (or the one controller that matches
    // every settings entry), reads the operations of its chip family from
    // "res/Command.db" in the working directory (or from the caller's open
    // reader, which stays the caller's) and makes the component provider and
    // the log container. A booted core is shut down first. Device and
    // acknowledgement errors throw QelCoreException
    // "Initial qel device fail : <reason>"; the others pass unchanged, among
    // them "initial format reader fail" (no database, or two operations of
    // one name) and "empty format reader in QelCore ctor".
    void boot();
    void boot(const OperationFormatReader* reader);
    void boot(const std::map<std::string, std::string>& settings);
    void boot(const std::map<std::string, std::string>& settings, const OperationFormatReader* reader);

    // Serialises the command and its acknowledgement template, submits them
    // and reads the answer into the acknowledgement's fields, again while the
    // command's analyser asks for it (100 submissions at most), and returns
    // the verdict. An error inside the exchange resets the session and throws
    // QelCoreException "Execute command fail : <reason>".
    _AckResult doCommand(Component* command, Component* ack);

    // The core's own setting, else the device's attribute, else "" ("" for
    // an empty key).
    std::string attribute(const std::string& key) const;
    // Stores the value, then acts on the keys above.
    void setAttribute(const std::string& key, const std::string& value);

    // An attribute of the named operation; "" when there is no such operation.
    std::string operationAttr(const std::string& operation, const std::string& key) const;
    // Changes an existing attribute of the named operation, or with an empty
    // name of every operation (true when all of them had the key).
    bool setOperationAttr(const std::string& key, const std::string& value, const std::string& operation);
    // Takes the operation; false (not taken) when the name is held or it is null.
    bool addOperation(const std::string& name, Operation* operation);

    const CptFactoryFacade* componentProvider() const;
    qel::utility::log::Log* log();

    // Closes the device and releases the operations, the provider, the
    // holder and the log; the core's own settings stay. Safe to repeat.
    void shutdown();

private:
    template <typename... A>
    friend int doOperation(QelCore* core, const char* name, A... args);

    void start(const std::map<std::string, std::string>* settings, bool withReader,
               const OperationFormatReader* reader);
    void initialFormat();
    void initialFormat(const OperationFormatReader* reader);
    void initialLog();
    void initialLog(const std::string& name);
    // The named operation as the method doOperation calls, after checking
    // that `given` arguments are what its Input and Output lists declare.
    Method* operationToRun(const char* name, std::size_t given) const;

    DeviceSession* m_session = nullptr;
    std::map<std::string, Operation*> m_operations;
    std::map<std::string, std::string> m_attributes;
    AckDtr* m_ackDtr = nullptr;
    CptFactoryFacade* m_provider = nullptr;
    qel::utility::log::Log* m_log = nullptr;
};

// Runs the named operation of the core with the given argument components,
// passed by position in the order of the operation's Input and then Output
// lists, and returns the operation's result. An unknown name throws
// QelCoreException "No such operation(<name>) in Qel Core"; a number of
// arguments other than the operation declares throws QelCmdModuleException.
template <typename... A>
int doOperation(QelCore* core, const char* name, A... args)
{
    static_assert(((std::is_null_pointer_v<A> || std::is_convertible_v<A, Component*>) && ...),
                  "operation arguments are Component pointers");
    if (core == nullptr)
        throw QelCoreException("empty core in doOperation");
    Method* operation = core->operationToRun(name, sizeof...(A));
    ArgCursor cursor = ArgCursor::of(static_cast<Component*>(args)...);
    return operation->invoke<int>(ArgRef(core), cursor);
}

// A new component named "serialdata" of `length` bytes, each `fill`; the
// caller owns it.
MALVEK_API Component* newSerialData(int length, int fill);

} // namespace Qel::Model
