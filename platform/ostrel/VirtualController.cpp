/*
 * Simulates the controller behind the library: a map of 32-bit words, a few settings and the set
 * of open handles, all guarded by mutex_. Each library call builds a Call, runs the hook without
 * the lock, then takes the lock and lets intercept log the call and perhaps answer it with an
 * injected failure. Only after that does it check its arguments and touch the state. Tests prepare
 * and inspect the same state through the other methods, and a RAM image file can fill it, either
 * through loadRamImage or on opening through the environment.
 */
#include "platform/ostrel/VirtualController.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

namespace {

const char* functionName(Function f)
{
    switch (f) {
    case Function::OpenDevice: return "IO_OpenDevice";
    case Function::CloseDevice: return "IO_CloseDevice";
    case Function::ReportToOS: return "IO_ReportToOS";
    case Function::ReadWriteMemData: return "IO_ReadWriteMemData";
    case Function::ReadData: return "IO_ReadData";
    case Function::SetRawMode: return "IO_SetRawMode";
    case Function::GetDeviceType: return "IO_GetDeviceType";
    case Function::SetChipIndex: return "IO_SetChipIndex";
    }
    return "?";
}

// Arguments printed in hexadecimal: addresses, values and masks.
bool isHexArgument(Function f, size_t i)
{
    return (f == Function::ReadWriteMemData && i >= 1) || (f == Function::ReadData && i == 1);
}

// Writes the most significant byte first whatever the byte order of the host: 0x12345678 becomes
// 12 34 56 78.
void putWord(uint32_t word, unsigned char* out)
{
    out[0] = static_cast<unsigned char>(word >> 24);
    out[1] = static_cast<unsigned char>(word >> 16);
    out[2] = static_cast<unsigned char>(word >> 8);
    out[3] = static_cast<unsigned char>(word);
}

// A whole token of 1..digits hexadecimal digits, "0x" allowed in front.
bool parseHex(const std::string& token, int digits, uint32_t& out)
{
    std::string t = token;
    // The prefix goes only when something follows it. A bare "0x" keeps its 'x' and fails at the
    // digit check, and the prefix does not count towards the digit limit.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
        t = t.substr(2);
    if (t.empty() || static_cast<int>(t.size()) > digits)
        return false;
    // The callers allow at most 8 digits, which is just what 32 bits hold, so v does not overflow.
    uint32_t v = 0;
    for (char c : t) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        v = v * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                    : std::tolower(c) - 'a' + 10);
    }
    out = v;
    return true;
}

bool parseSmallInt(const std::string& token, int& out)
{
    // Six digits fit an int, so std::atoi cannot overflow. A sign is no digit, so negative numbers
    // are refused.
    if (token.empty() || token.size() > 6)
        return false;
    for (char c : token) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    out = std::atoi(token.c_str());
    return true;
}

// The whole RAM image file. Only a regular file is read: it is looked at
// before it is opened, so that a device is never opened, and opened without
// waiting, so that a FIFO never blocks; the file opened decides.
bool readRamImage(const std::string& path, std::string& text, std::string& error)
{
    struct stat st {};
    // A failing stat is not reported here; the open below fails as well or, if the file has
    // appeared meanwhile, goes on.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot be read";
        return false;
    }
    // The path may name another file by now, so the type is checked again on the descriptor that
    // will be read.
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": not a regular file";
        return false;
    }
    // Read no further than one byte past the limit: a file that grows while
    // it is read is still refused for its size.
    text.clear();
    char buffer[65536];
    while (ok && text.size() <= static_cast<size_t>(kMaxRamImageBytes)) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero bytes mean the end of the file and success, a negative count a read error. Both
            // leave the loop, and the descriptor is closed before either is reported.
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok) {
        error = path + ": cannot be read";
        return false;
    }
    if (text.size() > static_cast<size_t>(kMaxRamImageBytes)) {
        error = path + ": larger than 1 MiB";
        return false;
    }
    return true;
}

} // namespace

// Gives for example "IO_ReadData(1, 0xa0008004, 160)": the handle and the length in decimal, the
// address as eight hexadecimal digits.
std::string Call::text() const
{
    std::string s = std::string(functionName(function)) + "(";
    char buf[32];
    for (size_t i = 0; i < args.size(); ++i) {
        if (isHexArgument(function, i))
            std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(static_cast<uint32_t>(args[i])));
        else
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(args[i]));
        s += (i ? ", " : "") + std::string(buf);
    }
    return s + ")";
}

VirtualController::VirtualController() = default;

VirtualController& VirtualController::instance()
{
    static VirtualController device;
    return device;
}

// ---- Test interface ----

void VirtualController::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Sets every setting back, including the hook, the injected failures and the log. Handle
    // numbers start at 1 again, so handles from before a reset must not be used after it.
    state_ = State();
    pluggedIn_ = false;
    environmentLookup_ = false;
    handles_.clear();
    nextHandle_ = 1;
    reinitCount_ = 0;
    blockLimit_ = kOstrelMaxDataBlock;
    logging_ = true;
    calls_.clear();
    failures_.clear();
    hook_.reset();
}

void VirtualController::plugIn()
{
    std::lock_guard<std::mutex> lock(mutex_);
    pluggedIn_ = true;
}

void VirtualController::unplug()
{
    std::lock_guard<std::mutex> lock(mutex_);
    pluggedIn_ = false;
    // Open handles become invalid at once, so calls with them fail even after the controller is
    // plugged in again. The words and settings stay. With the environment lookup on, the next open
    // replaces them from the file.
    handles_.clear();
}

bool VirtualController::isPluggedIn() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pluggedIn_;
}

void VirtualController::setEnvironmentLookup(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    environmentLookup_ = on;
}

bool VirtualController::loadRamImage(const std::string& path, std::string& error)
{
    // Parsed into a state of its own and without the lock, so a bad file leaves the controller as
    // it was and other calls need not wait for the disk. Handles that are open stay valid over the
    // new state.
    State loaded;
    if (!parseRamImage(path, loaded, error))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = std::move(loaded);
    pluggedIn_ = true;
    return true;
}

void VirtualController::setWord(uint32_t address, uint32_t word)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_.ram[address] = word;
}

uint32_t VirtualController::word(uint32_t address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_.wordAt(address);
}

std::map<uint32_t, uint32_t> VirtualController::words() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_.ram;
}

void VirtualController::setFirmwareId(const std::vector<unsigned char>& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Bytes past the largest block are dropped, since readData could not deliver them.
    state_.firmwareId.assign(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), kOstrelMaxDataBlock));
}

void VirtualController::setDeviceType(int type)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_.deviceType = type;
}

int VirtualController::deviceType() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_.deviceType;
}

int VirtualController::chipIndex() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_.chipIndex;
}

bool VirtualController::isReportingToOs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_.reporting;
}

int VirtualController::reinitCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reinitCount_;
}

int VirtualController::openHandleCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(handles_.size());
}

void VirtualController::setDataBlockLimit(int bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // readData trusts this range: it writes blockLimit_ bytes without a check of its own, so a
    // larger limit would overrun the caller's buffer.
    blockLimit_ = std::clamp(bytes, 0, kOstrelMaxDataBlock);
}

void VirtualController::setCallLog(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    logging_ = on;
}

std::vector<Call> VirtualController::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<std::string> VirtualController::callTexts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> texts;
    texts.reserve(calls_.size());
    for (const Call& c : calls_)
        texts.push_back(c.text());
    return texts;
}

void VirtualController::clearCalls()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

void VirtualController::failAlways(Function function, int result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A countdown of 0 marks a failure that stays until clearFailures or reset.
    failures_.push_back({function, 0, result});
}

void VirtualController::failCall(Function function, int nth, int result)
{
    // An nth of 0 must not get into the list, where it would mean that the call fails always.
    if (nth < 1)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back({function, nth, result});
}

void VirtualController::clearFailures()
{
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.clear();
}

void VirtualController::setCallHook(std::function<void(const Call&)> hook)
{
    std::shared_ptr<const std::function<void(const Call&)>> next;
    // An empty function leaves next null, which removes the hook.
    if (hook)
        next = std::make_shared<const std::function<void(const Call&)>>(std::move(hook));
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(next);
}

// Called before the library call takes mutex_, so a hook may itself use the controller, for
// instance to unplug it just before a read. The copied pointer keeps the function alive if another
// thread replaces the hook while it runs.
void VirtualController::runHook(const Call& call)
{
    std::shared_ptr<const std::function<void(const Call&)>> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hook = hook_;
    }
    if (hook)
        (*hook)(call);
}

// ---- Library side ----

bool VirtualController::loadFromEnvironment(State& out)
{
    // Asked again at each open while nothing is plugged in, so a file that was missing or wrong
    // can be corrected without a restart.
    const char* path = std::getenv("LUNDRAX_VIRTUAL_OSTREL");
    if (!path || !*path)
        return false;
    std::string error;
    if (!parseRamImage(path, out, error)) {
        std::fprintf(stderr, "ostrel: virtual controller not loaded: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The caller must hold mutex_. True means that result is the answer and the call must have no
// other effect.
bool VirtualController::intercept(const Call& call, int& result)
{
    // Logged before the failures are looked at, so failed calls appear in the log too.
    if (logging_)
        calls_.push_back(call);
    const Function function = call.function;
    bool fail = false;
    // The loop does not stop at the first match, because each counted entry has to see this call.
    // If several fail it, the one added last gives the result. With failCall(f, 2, -1) the first
    // call takes the countdown from 2 to 1 and passes; the second takes it to 0, fails with -1 and
    // removes the entry.
    for (auto it = failures_.begin(); it != failures_.end();) {
        if (it->function != function) {
            ++it;
        } else if (it->countdown == 0) {
            fail = true;
            result = it->result;
            ++it;
        } else if (--it->countdown == 0) {
            fail = true;
            result = it->result;
            it = failures_.erase(it);
        } else {
            ++it;
        }
    }
    return fail;
}

OstrelHandle VirtualController::openDevice(int index)
{
    const Call call{Function::OpenDevice, {index}};
    runHook(call);
    std::unique_lock<std::mutex> lock(mutex_);
    int injected = 0;
    if (intercept(call, injected))
        return injected;
    if (!pluggedIn_ && environmentLookup_) {
        // The file is read without the lock, so that no other call waits on
        // it; what it gives is taken only if nothing was plugged in meanwhile.
        lock.unlock();
        State loaded;
        const bool found = loadFromEnvironment(loaded);
        lock.lock();
        // All conditions are tested again because plugIn, loadRamImage or reset may have run while
        // the lock was free. If so, the state they left stands and the file's content is thrown
        // away.
        if (found && !pluggedIn_ && environmentLookup_) {
            state_ = std::move(loaded);
            pluggedIn_ = true;
        }
    }
    if (!pluggedIn_ || index != 0)
        return -1;
    // Counting starts at 1, so 0 is not given out as a handle.
    OstrelHandle h = nextHandle_++;
    handles_.insert(h);
    return h;
}

int VirtualController::closeDevice(OstrelHandle handle)
{
    const Call call{Function::CloseDevice, {handle}};
    runHook(call);
    std::lock_guard<std::mutex> lock(mutex_);
    int injected = 0;
    // An injected failure returns before the handle is erased, so the handle stays open as the
    // library promises.
    if (intercept(call, injected))
        return injected;
    return handles_.erase(handle) ? 1 : 0;
}

int VirtualController::reportToOs(OstrelHandle handle, int enable, int reserved)
{
    const Call call{Function::ReportToOS, {handle, enable, reserved}};
    runHook(call);
    std::lock_guard<std::mutex> lock(mutex_);
    int injected = 0;
    if (intercept(call, injected))
        return injected;
    // Failure is 0 here and not -1, because the caller looks for a nonzero low byte as the sign of
    // success.
    if (!validHandle(handle))
        return 0;
    state_.reporting = enable != 0;
    return 1;
}

int VirtualController::readWriteMemData(OstrelHandle handle, uint32_t address, uint32_t value, uint32_t mask,
                                        unsigned char* buffer)
{
    const Call call{Function::ReadWriteMemData, {handle, address, value, mask}};
    runHook(call);
    std::lock_guard<std::mutex> lock(mutex_);
    int injected = 0;
    if (intercept(call, injected))
        return injected;
    if (!validHandle(handle))
        return -1;
    // Value and mask must both be 0 for a read. A value of 0 with a mask is a write that clears
    // the masked bits.
    if (value == 0 && mask == 0) {
        // For this device type the read itself triggers the reinitialisation. It is only counted:
        // no word changes, and the read still delivers the word. A null buffer is allowed when
        // only the effect matters.
        if (address == kOstrelReinitAddress && state_.deviceType == 4)
            ++reinitCount_;
        if (buffer)
            putWord(state_.wordAt(address), buffer);
        return 0;
    }
    uint32_t& w = state_.ram[address];
    // Bits outside the mask keep their old value; a word not stored yet starts as 0. With
    // 0x11223344, value 0x0000ab00 and mask 0x0000ff00 the result is 0x1122ab44.
    w = (w & ~mask) | (value & mask);
    return 0;
}

int VirtualController::readData(OstrelHandle handle, uint32_t address, unsigned char* buffer, int* length)
{
    const Call call{Function::ReadData, {handle, address, length ? *length : 0}};
    runHook(call);
    std::lock_guard<std::mutex> lock(mutex_);
    int injected = 0;
    if (intercept(call, injected)) {
        // A caller that looks at the length even after a failure finds no bytes delivered.
        if (length)
            *length = 0;
        return injected;
    }
    if (!validHandle(handle) || !buffer || !length)
        return -1;
    int delivered = blockLimit_;
    if (address == kOstrelFirmwareIdAddress) {
        // The block is always filled to the limit: an id of 3 bytes under a limit of 160 is
        // followed by 157 zeros. A limit shorter than the id cuts it.
        std::fill(buffer, buffer + delivered, 0);
        const int n = std::min(static_cast<int>(state_.firmwareId.size()), delivered);
        std::copy_n(state_.firmwareId.begin(), n, buffer);
    } else {
        // Only whole words are delivered, so a limit of 10 gives 8 bytes. Addresses count words
        // and not bytes, hence i / 4: bytes 4 to 7 come from address + 1.
        delivered -= delivered % 4;
        for (int i = 0; i < delivered; i += 4)
            putWord(state_.wordAt(address + static_cast<uint32_t>(i / 4)), buffer + i);
    }
    *length = delivered;
    return 0;
}

int VirtualController::setRawMode(OstrelHandle handle, int mode)
{
    const Call call{Function::SetRawMode, {handle, mode}};
    runHook(call);
    std::lock_guard<std::mutex> lock(mutex_);
    int injected = 0;
    if (intercept(call, injected))
        return injected;
    if (!validHandle(handle))
        return -1;
    const int t = state_.deviceType;
    // Other modes and device types succeed as well but leave no trace except in the log.
    if (mode == kOstrelRawModeReinit && (t == 6 || t == 9 || t == 13))
        ++reinitCount_;
    return 0;
}

int VirtualController::getDeviceType()
{
    const Call call{Function::GetDeviceType, {}};
    runHook(call);
    std::lock_guard<std::mutex> lock(mutex_);
    int injected = 0;
    if (intercept(call, injected))
        return injected;
    return state_.deviceType;
}

int VirtualController::setChipIndex(int index)
{
    const Call call{Function::SetChipIndex, {index}};
    runHook(call);
    std::lock_guard<std::mutex> lock(mutex_);
    int injected = 0;
    if (intercept(call, injected))
        return injected;
    // A refused index leaves the chip chosen before in place.
    if (index < 5 || index > 8)
        return -1;
    state_.chipIndex = index;
    return 0;
}

// ---- RAM image file ----

bool VirtualController::parseRamImage(const std::string& path, State& out, std::string& error)
{
    std::string text;
    if (!readRamImage(path, text, error))
        return false;
    std::istringstream in(text);
    // Filled apart from out, which is replaced only when the whole file is right. Settings that
    // the file does not name keep the defaults of State.
    State s;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        auto fail = [&](const std::string& what) {
            error = path + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        // Unlike in a controller file, a '#' starts a comment anywhere, even inside a word.
        // Without one find gives npos and the whole line stays.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string t; words >> t;)
            tokens.push_back(t);
        if (tokens.empty())
            continue;
        const std::string& key = tokens[0];
        int n = 0;
        if (key == "firmware-id") {
            // tokens is not empty here, so taking one off its size cannot wrap around.
            if (tokens.size() - 1 > static_cast<size_t>(kOstrelMaxDataBlock))
                return fail("more than 160 firmware-id bytes");
            // A later firmware-id line replaces an earlier one and does not add to it; without
            // bytes it empties the id.
            s.firmwareId.clear();
            for (size_t i = 1; i < tokens.size(); ++i) {
                uint32_t b = 0;
                if (!parseHex(tokens[i], 2, b))
                    return fail("firmware-id byte '" + tokens[i] + "' is not hexadecimal");
                s.firmwareId.push_back(static_cast<unsigned char>(b));
            }
        } else if (key == "device-type" || key == "chip-index" || key == "report-to-os") {
            if (tokens.size() != 2 || !parseSmallInt(tokens[1], n))
                return fail(key + " needs one decimal number");
            if (key == "device-type")
                s.deviceType = n;
            else if (key == "chip-index")
                s.chipIndex = n;
            else
                s.reporting = n != 0;
        } else {
            uint32_t address = 0;
            uint32_t word = 0;
            // A first word that is no setting has to be an address, so a misspelt setting ends up
            // in this error. "70000001 1" stores 1 at address 0x70000001, and a repeated address
            // keeps its last word.
            if (tokens.size() != 2 || !parseHex(tokens[0], 8, address) || !parseHex(tokens[1], 8, word))
                return fail("expected '<address> <word>' in hexadecimal or a setting");
            s.ram[address] = word;
        }
    }
    out = std::move(s);
    return true;
}

} // namespace ostrel
