#pragma once

// The controller behind libostrel: one process-wide virtual device that the
// IO_ functions of Ostrel.h talk to, and the interface through which tests
// (and the program, started against a RAM image file) set it up.
//
// Memory: a sparse map from 32-bit address to 32-bit word; a word never
// written reads as 0. Consecutive words of a field are address, address + 1,
// ... as the program addresses them. Beside it: the firmware-id block (read
// with IO_ReadData at kOstrelFirmwareIdAddress), the device type, the chip index,
// the report-to-OS flag, the recalibration word (the word at
// kOstrelRecalibrationAddress) and a count of reinitialisations. IO_ReadData at
// any other address delivers the words at address, address + 1, ... most
// significant byte first.
//
// Plugged in: the device is there only when a test plugs it in, or when the
// environment variable LUNDRAX_VIRTUAL_OSTREL names a RAM image file that
// loads (looked at by every IO_OpenDevice while nothing is plugged in).
// Without either IO_OpenDevice fails, as with no controller attached.
//
// RAM image file: a regular file (or a link to one) of at most 1 MiB; a FIFO,
// a device or a folder is refused at once, without waiting on it. UTF-8 text,
// '#' starts a comment. Each line is either a word, "<address> <word>" in
// hexadecimal ("0x" optional), or a setting:
//   device-type <n>       type IO_GetDeviceType reports (default 4)
//   chip-index <n>        chip selected at start (default 5)
//   report-to-os <0|1>    reporting flag at start (default 1)
//   firmware-id <bytes>   hexadecimal bytes of the firmware-id block, at most
//                         160 (the rest of the block reads as 0)
// Every call is thread-safe.

#include "platform/ostrel/Ostrel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ostrel {

// Largest RAM image file the virtual device loads.
inline constexpr long kMaxRamImageBytes = 1 << 20;

enum class Function {
    OpenDevice,
    CloseDevice,
    ReportToOS,
    ReadWriteMemData,
    ReadData,
    SetRawMode,
    GetDeviceType,
    SetChipIndex,
};

// One library call as the device saw it, with its arguments in call order
// (IO_ReadData: handle, address and the length the caller passed in).
struct OSTREL_API Call {
    Function function;
    std::vector<int64_t> args;

    // The call as one line, addresses, values and masks in hexadecimal:
    // "IO_ReadWriteMemData(1, 0x00000010, 0x00000000, 0x00000000)".
    std::string text() const;
};

class OSTREL_API VirtualController {
public:
    static VirtualController& instance();

    // ---- Test interface ----
    // Back to a device that is not plugged in: RAM and firmware id empty, type
    // 4, chip 5, reporting on, no handles, no failures, call log empty and
    // on, blocks of 160 bytes. The environment is not looked at afterwards
    // unless setEnvironmentLookup(true). (A program starts with the call log
    // off and the environment looked at.)
    void reset();
    void plugIn();
    void unplug();
    bool isPluggedIn() const;
    void setEnvironmentLookup(bool on);
    // Replaces RAM and settings with the file's and plugs the device in.
    // False with a reason ("file:line: what") when the file cannot be used;
    // nothing changes then.
    bool loadRamImage(const std::string& path, std::string& error);

    void setWord(uint32_t address, uint32_t word);
    uint32_t word(uint32_t address) const;
    // Every word written so far, by address.
    std::map<uint32_t, uint32_t> words() const;
    void setFirmwareId(const std::vector<unsigned char>& bytes);
    void setRecalibrationWord(uint32_t word) { setWord(kOstrelRecalibrationAddress, word); }
    void setDeviceType(int type);
    int deviceType() const;
    int chipIndex() const;
    bool isReportingToOs() const;
    int reinitCount() const;
    int openHandleCount() const;
    // At most this many bytes (0..160) per IO_ReadData.
    void setDataBlockLimit(int bytes);

    void setCallLog(bool on);
    std::vector<Call> calls() const;
    std::vector<std::string> callTexts() const;
    void clearCalls();

    // Every later call of `function` fails with `result` and has no effect.
    void failAlways(Function function, int result);
    // The nth call of `function` from now (1: the next one) fails with `result`.
    void failCall(Function function, int nth, int result);
    void clearFailures();
    // Runs `hook` with every later call, on the caller's thread, before the
    // call is logged and carried out and without the device's lock, so that
    // a test can hold a caller in the middle of its work or act right then
    // (the hook may call the device itself). An empty hook removes it; so
    // does reset().
    void setCallHook(std::function<void(const Call&)> hook);

    // ---- Library side (the IO_ functions) ----
    OstrelHandle openDevice(int index);
    int closeDevice(OstrelHandle handle);
    int reportToOs(OstrelHandle handle, int enable, int reserved);
    int readWriteMemData(OstrelHandle handle, uint32_t address, uint32_t value, uint32_t mask,
                         unsigned char* buffer);
    int readData(OstrelHandle handle, uint32_t address, unsigned char* buffer, int* length);
    int setRawMode(OstrelHandle handle, int mode);
    int getDeviceType();
    int setChipIndex(int index);

private:
    VirtualController();

    struct Failure {
        Function function;
        int countdown;    // 0: every call
        int result;
    };
    struct State {
        std::map<uint32_t, uint32_t> ram;
        std::vector<unsigned char> firmwareId;
        int deviceType = 4;
        int chipIndex = 5;
        bool reporting = true;

        // The word at address; 0 for one never written.
        uint32_t wordAt(uint32_t address) const
        {
            auto it = ram.find(address);
            return it == ram.end() ? 0 : it->second;
        }
    };

    // Logs the call and tells whether an injected failure answers it.
    bool intercept(const Call& call, int& result);
    // The hook of setCallHook, taken under the lock and run without it.
    void runHook(const Call& call);
    bool validHandle(OstrelHandle handle) const { return handles_.count(handle) != 0; }
    // The RAM image LUNDRAX_VIRTUAL_OSTREL names, read into `out`; a file that
    // does not load is reported on standard error. Called without the lock.
    static bool loadFromEnvironment(State& out);
    static bool parseRamImage(const std::string& path, State& out, std::string& error);

    mutable std::mutex mutex_;
    State state_;
    bool pluggedIn_ = false;
    bool environmentLookup_ = true;
    std::set<OstrelHandle> handles_;
    OstrelHandle nextHandle_ = 1;
    int reinitCount_ = 0;
    int blockLimit_ = kOstrelMaxDataBlock;
    bool logging_ = false;
    std::vector<Call> calls_;
    std::vector<Failure> failures_;
    std::shared_ptr<const std::function<void(const Call&)>> hook_;
};

} // namespace ostrel
