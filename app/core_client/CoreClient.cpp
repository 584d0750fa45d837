/*
 * Runs named core operations and turns what they throw into printed text and a false result.
 * boot() comes first, since the operations work on the core it leaves in m_core and booted()
 * rejects one that is unusable, by an exception that guarded() reports like the core's own.
 * Arguments are built under unique_ptr and passed as raw pointers; once the operation has
 * returned, those it freed are released from their owners, while a throw skips the releases and
 * lets the owners delete them.
 */
#include "app/core_client/CoreClient.h"

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/facade/CptFactoryFacade.h"
#include "core/facade/QelCore.h"
#include "core/model/Component.h"
#include "core/model/QelExceptions.h"
#include "platform/Clock.h"

using Qel::Model::Component;
using Qel::Model::CptFactoryFacade;
using Qel::Model::QelCmdModuleException;
using Qel::Model::QelCore;
using Qel::Model::QelCoreException;

namespace {

constexpr int kPauseAfterImageMs = 3000;
constexpr std::uint32_t kAddressMask = 0x0FFFFFFF;
using Owned = std::unique_ptr<Component>;

void report(const char* what, const char* text)
{
    std::printf("%s%s", what, text);
    // Without a line end the text could stay in the output buffer, so it is flushed at once.
    std::fflush(stdout);
}

// A standard invalid-argument or range error: reported as such where
// `systemErrors` (the image write), otherwise as any other exception.
void reportSystemError(const std::exception& e, bool systemErrors)
{
    if (systemErrors)
        report("system exception : ", e.what());
    else
        report("other exception", "");
}

// Runs `call`, reporting what it throws; false after an exception.
template <typename F>
bool guarded(F&& call, bool systemErrors = false)
{
    try {
        // A false from the call itself passes through with nothing printed.
        return call();
    } catch (const QelCmdModuleException& e) {
        report("Command Module exception : ", e.what());
    } catch (const QelCoreException& e) {
        report("Core exception : ", e.what());
    } catch (const std::invalid_argument& e) {
        reportSystemError(e, systemErrors);
    } catch (const std::out_of_range& e) {
        reportSystemError(e, systemErrors);
    } catch (const std::range_error& e) {
        reportSystemError(e, systemErrors);
    } catch (...) {
        // Other standard exceptions, such as std::bad_alloc, also end here and lose their text.
        report("other exception", "");
    }
    return false;
}

QelCore& booted(QelCore* core)
{
    // A failed boot leaves its core in place, so a non-null pointer is not enough; the provider is
    // needed to build arguments.
    if (core == nullptr || core->componentProvider() == nullptr)
        throw QelCoreException("no booted core in client");
    return *core;
}

} // namespace

CoreClient::CoreClient() = default;

CoreClient::~CoreClient() { release(); }

void CoreClient::release()
{
    if (m_core != nullptr)
        m_core->shutdown();
    delete m_core;
    // Cleared so that the destructor or a later boot() does not delete the same core twice.
    m_core = nullptr;
}

QelCore* CoreClient::boot()
{
    release();
    m_deviceType.clear();
    m_core = new QelCore();
    const bool ok = guarded([this] {
        m_core->boot(std::map<std::string, std::string>());
        m_deviceType = m_core->attribute("DeviceType");
        return true;
    });
    // After a failure core() still returns the object, and the next boot() or the destructor shuts
    // it down.
    return ok ? m_core : nullptr;
}

bool CoreClient::changeMode(bool on)
{
    return guarded([&] {
        QelCore& core = booted(m_core);
        Owned mode(core.componentProvider()->mode(&core, on ? 0x2001 : 0x2101));
        const int result = Qel::Model::doOperation(&core, "CTL_CHANGE_MODE", mode.get());
        mode.release(); // freed by the operation
        return result != 0;
    });
}

bool CoreClient::writeRegister(std::uint32_t address, const unsigned char data[4])
{
    return guarded([&] {
        QelCore& core = booted(m_core);
        if (data == nullptr)
            throw QelCoreException("no data for the register");
        // A core without READ_WRITE (Vyl over HID over I2C or the bridge)
        // has no DataMask field either: let the core name what is missing
        // before the mask is asked for.
        if (core.operationAttr("READ_WRITE", "OperationID").empty())
            Qel::Model::doOperation(&core, "READ_WRITE");
        const CptFactoryFacade& provider = *core.componentProvider();
        Owned value = std::make_unique<Component>("SerialData", data, 4);
        Owned mask(provider.dataMask(0, 0, 0, 0));
        Owned addr(provider.address(address));
        int result = 0;
        if (core.attribute("DeviceType") == "Vyl") {
            // The Vyl family also hands back the word it then holds, and
            // frees the word written.
            const Owned readBack(CptFactoryFacade::serialData(4, 0));
            result = Qel::Model::doOperation(&core, "READ_WRITE", addr.get(), value.get(), mask.get(),
                                             readBack.get());
            value.release();
        } else {
            // Here the written word stays with the client: value is not released, so its owner
            // deletes it on leaving.
            result = Qel::Model::doOperation(&core, "READ_WRITE", addr.get(), value.get(), mask.get());
        }
        addr.release();
        mask.release();
        return result != 0;
    });
}

bool CoreClient::burstRead(std::uint32_t address, unsigned char* buffer, unsigned length)
{
    return guarded([&] {
        QelCore& core = booted(m_core);
        if (buffer == nullptr && length > 0)
            throw QelCoreException("no buffer for the read");
        const CptFactoryFacade& provider = *core.componentProvider();
        // Never released, because the operation leaves it to the client and its bytes are still
        // needed after the call.
        const Owned data(CptFactoryFacade::serialData(length, 0));
        Owned len(provider.length4Byte(length));
        Owned addr(provider.address(address));
        const int result = Qel::Model::doOperation(&core, "BURST_READ", addr.get(), len.get(), data.get());
        addr.release();
        len.release();
        // Copied whatever the result, so a false return may still have changed the buffer; after a
        // throw it is untouched.
        for (unsigned i = 0; i < length; ++i)
            buffer[i] = data->data(i);
        return result != 0;
    });
}

bool CoreClient::writeMemory(std::uint32_t address, std::span<const unsigned char> image, int length)
{
    return guarded(
        [&] {
            QelCore& core = booted(m_core);
            // Address 0x10000400 gives index 0x400, and a length of 0x100 then ends at 0x500; the
            // core still receives the full address.
            const std::size_t index = address & kAddressMask;
            // Must precede the cast: at index 0x400 a length of -4 would wrap to an end of 0x3FC
            // and pass the range check.
            if (length < 0)
                throw std::invalid_argument("negative length of the image write");
            const std::size_t end = index + static_cast<std::size_t>(length);
            // The end is exclusive, so a range ending exactly at 0x20000 is accepted.
            if (end > image.size() || end > kImageBytes)
                throw std::out_of_range("image write outside the image");
            // The Kez write sends whole 4-byte groups only.
            if (core.attribute("DeviceType") == "Kez" && length % 4 != 0)
                throw std::out_of_range("image write length not a multiple of 4");
            const CptFactoryFacade& provider = *core.componentProvider();
            std::vector<unsigned char> bytes(kImageBytes, 0);
            // The bytes keep their image offset in the buffer, which is why the whole buffer is
            // handed over and the length goes separately.
            std::copy(image.begin() + static_cast<std::ptrdiff_t>(index),
                      image.begin() + static_cast<std::ptrdiff_t>(end), bytes.begin() + static_cast<std::ptrdiff_t>(index));
            Owned serial = std::make_unique<Component>("SerialData", bytes.data(), static_cast<int>(bytes.size()));
            Owned len(provider.length4Byte(static_cast<std::uint32_t>(length)));
            Owned addr(provider.address(address));
            const int result = Qel::Model::doOperation(&core, "WRITE", addr.get(), len.get(), serial.get());
            addr.release();
            len.release();
            serial.release();
            platform::sleepMs(kPauseAfterImageMs);
            return result != 0;
        },
        true);
}
