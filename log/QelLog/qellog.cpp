/*
 * Builds log lines from bracketed labels, a prompt and a printf-style message, and sends them to
 * standard output, a file or both. Loggers are created by name on first request and kept in a map;
 * one of them, the owner, is also cached in a pointer that can be read without the lock. A line is
 * put together in memory first and then handed to a single write step, which picks the outputs
 * from the type bits. The stream sits in a slot shared between copies of a logger, so closing it
 * through one copy is seen by the others.
 */
#include "log/QelLog/qellog.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace Qel {

// Stays null until the first getInstance call, which fills it in under the registry lock.
std::map<std::string, QelLog*>* QelLog::m_pInstances = nullptr;
// A shortcut to the map entry named "Qel". It is read without the lock, so every access goes
// through std::atomic_ref; a plain read or write would be a data race.
QelLog* QelLog::m_ownerQel = nullptr;

namespace {
constexpr char kOwnerName[] = "Qel";
constexpr char kPrompt[] = ":~$ ";

// Turns the stream pointer into a number for the %llu in the open and release messages, so the two
// can be matched in a log.
unsigned long long streamNumber(const std::FILE* fp) {
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(fp));
}

// printf into a std::string of the exact size the text needs.
std::string formatV(const char* format, va_list args) {
    // Formats twice: the first pass only measures, the second writes. Each pass uses its own
    // va_copy because vsnprintf uses up the list it is given. For "%d" with 42, n is 2, the buffer
    // gets 3 bytes and is then cut back to 2.
    if (format == nullptr) return std::string();
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative result is a formatting error; it gives an empty text, as an empty message does.
    if (n <= 0) return std::string();
    // The extra byte is room for the terminator vsnprintf writes; the resize below removes it from
    // the text.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    va_list fill;
    va_copy(fill, args);
    std::vsnprintf(out.data(), out.size(), format, fill);
    va_end(fill);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string formatF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = formatV(format, args);
    va_end(args);
    return out;
}

// Guards the map and the owner while loggers are made or freed. Printing takes
// no lock; only the first use of a name (typically the owner, which the
// device layer's I/O threads may both ask for at once) and freeing do.
std::mutex& registryMutex() {
    // A local static is built on first use, so the lock also works when another file's static
    // initialiser asks for a logger.
    static std::mutex mutex;
    return mutex;
}

// A null text still prints its brackets, as "[]", so the later labels keep their position in the
// line.
void appendBracketed(std::string& line, const char* text) {
    line += '[';
    if (text != nullptr) line += text;
    line += ']';
}
} // namespace

std::map<std::string, QelLog*>* QelLog::createInstanceMap() {
    // Never destroyed: loggers stay usable until the process ends, whatever
    // the order in which other static objects are torn down.
    static std::map<std::string, QelLog*>* instances = new std::map<std::string, QelLog*>();
    return instances;
}

QelLog* QelLog::getInstance(const std::string& name) {
    // The lock covers both lookup and insertion, so two threads asking for the same new name get
    // the same logger. The mutex is not recursive: nothing called from here, the constructor
    // included, may call getInstance or freeInstance.
    std::lock_guard<std::mutex> lock(registryMutex());
    if (m_pInstances == nullptr) m_pInstances = createInstanceMap();
    auto it = m_pInstances->find(name);
    if (it != m_pInstances->end()) return it->second;
    QelLog* log = new QelLog(name);
    (*m_pInstances)[name] = log;
    // Published last, with release order, so a thread that loads the pointer in getOwnerQel also
    // sees the finished logger.
    if (name == kOwnerName) std::atomic_ref<QelLog*>(m_ownerQel).store(log, std::memory_order_release);
    return log;
}

QelLog* QelLog::getOwnerQel() {
    // The usual path takes no lock. If several threads find null here, the first one through
    // getInstance makes the owner and the others find it in the map.
    if (QelLog* owner = std::atomic_ref<QelLog*>(m_ownerQel).load(std::memory_order_acquire)) return owner;
    return getInstance(kOwnerName);
}

void QelLog::freeInstance(QelLog* log) {
    if (log == nullptr) return;
    std::lock_guard<std::mutex> lock(registryMutex());
    if (m_pInstances == nullptr) return;
    // Searches by pointer, not by name: a copy carries the same name but is not in the map, and
    // must not be deleted here. Pointers that callers got earlier from getInstance are invalid
    // after the delete.
    for (auto it = m_pInstances->begin(); it != m_pInstances->end(); ++it) {
        if (it->second == log) {
            m_pInstances->erase(it);
            // Relaxed order is enough for this load because the pointer is only written while the
            // lock is held. It is cleared before the delete so that later getOwnerQel calls make a
            // new owner.
            if (std::atomic_ref<QelLog*>(m_ownerQel).load(std::memory_order_relaxed) == log)
                std::atomic_ref<QelLog*>(m_ownerQel).store(nullptr, std::memory_order_release);
            delete log;
            return;
        }
    }
}

const char* QelLog::getLogLabelStr(int label) {
    switch (label) {
    case LABEL_TIMESTAMP: return "Timestamp";
    case LABEL_THREAD_ID: return "ThreadID";
    case LABEL_LEVEL: return "Level";
    case LABEL_TAG: return "Tag";
    case LABEL_FUNCTION: return "Function";
    case LABEL_FILE: return "File";
    case LABEL_LINE: return "Line";
    case LABEL_OWNER: return "Owner";
    default: return "Unknow";
    }
}

// The slot exists from the start, with a null stream, so copies made before a file is opened share
// it too.
QelLog::QelLog(const std::string& name) : m_name(name), m_file(std::make_shared<FileSlot>()) { init(); }

QelLog::~QelLog() = default; // the file is not closed here

QelLog::QelLog(const QelLog& other) = default;
QelLog& QelLog::operator=(const QelLog& other) = default;

void QelLog::init() { setLogFormat(FORMAT_LEVEL); }

std::string QelLog::name() const { return m_name; }
void QelLog::setLogType(int type) { m_logType = type; }
int QelLog::logType() const { return m_logType; }
void QelLog::setDebugVisible(bool visible) { m_debugVisible = visible; }
void QelLog::setInfoVisible(bool visible) { m_infoVisible = visible; }
void QelLog::setWarningVisible(bool visible) { m_warningVisible = visible; }
void QelLog::setErrorVisible(bool visible) { m_errorVisible = visible; }
bool QelLog::isLOG_D() const { return m_debugVisible; }
bool QelLog::isLOG_I() const { return m_infoVisible; }
bool QelLog::isLOG_W() const { return m_warningVisible; }
bool QelLog::isLOG_E() const { return m_errorVisible; }

void QelLog::setLogFormat(LogLabel l0, LogLabel l1, LogLabel l2, LogLabel l3, LogLabel l4, LogLabel l5,
                          LogLabel l6, LogLabel l7) {
    const LogLabel labels[SLOT_COUNT] = {l0, l1, l2, l3, l4, l5, l6, l7};
    for (int i = 0; i < SLOT_COUNT; ++i) m_labels[i] = labels[i];
}

void QelLog::setLogFormat(LogFormat format) {
    if (format == FORMAT_LEVEL) {
        m_labels[0] = LABEL_LEVEL;
        for (int i = 1; i < SLOT_COUNT; ++i) m_labels[i] = LABEL_NONE;
    } else if (format == FORMAT_ALL) {
        // Slot i gets label i, which works because the labels are numbered 0 to 7 in print order
        // and there are eight slots.
        for (int i = 0; i < SLOT_COUNT; ++i) m_labels[i] = static_cast<LogLabel>(i);
    }
}

std::string QelLog::getCurrentTimeString() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. Nanoseconds are cut to
    // milliseconds, not rounded: 123987654 prints as 123.
    return formatF("%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                   local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(now.tv_nsec / 1000000));
}

std::string QelLog::getCurrentThreadIDString() {
    // This is the kernel's thread id, the one system tools show, not the pthread_t handle.
    return formatF("%d", static_cast<int>(syscall(SYS_gettid)));
}

void QelLog::appendLabelTimeStamp(std::string& line) const {
    appendBracketed(line, getCurrentTimeString().c_str());
}
void QelLog::appendLabelThreadID(std::string& line) const {
    appendBracketed(line, getCurrentThreadIDString().c_str());
}
void QelLog::appendLabelLevel(std::string& line, const char* level) const { appendBracketed(line, level); }
void QelLog::appendLabelTag(std::string& line, const char* tag) const { appendBracketed(line, tag); }
void QelLog::appendLabelFunction(std::string& line, const char* function) const {
    appendBracketed(line, function);
}
void QelLog::appendLabelFile(std::string& line, const char* file) const { appendBracketed(line, file); }
void QelLog::appendLabelLine(std::string& line, int number) const {
    appendBracketed(line, std::to_string(number).c_str());
}
void QelLog::appendLabelOwner(std::string& line) const { appendBracketed(line, m_name.c_str()); }

std::FILE* QelLog::file() const { return m_file ? m_file->fp : nullptr; }

bool QelLog::hasLogFile() const { return file() != nullptr; }

void QelLog::write(const std::string& text, bool toConsole) const {
    if (toConsole) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    std::FILE* fp = file();
    // An open file is not enough: the file bit must be set too, and a new logger starts with the
    // console bit alone. Each line is flushed at once, so it is not lost in the buffer if the
    // process crashes.
    if (fp != nullptr && (m_logType & LOG_FILE) != 0) {
        std::fwrite(text.data(), 1, text.size(), fp);
        std::fflush(fp);
    }
}

void QelLog::printLog(const char* level, const char* tag, const char* function, const char* file, int line,
                      const char* format, ...) {
    // The off bit wins over the others: type 3 (off and console) prints nothing.
    if ((m_logType & LOG_OFF) != 0) return;

    // The labels are plain text; only the caller's format is formatted, so a
    // '%' in a tag or file name is printed as it is. The line grows as needed.
    std::string text;
    for (LogLabel label : m_labels) {
        switch (label) {
        case LABEL_TIMESTAMP: appendLabelTimeStamp(text); break;
        case LABEL_THREAD_ID: appendLabelThreadID(text); break;
        case LABEL_LEVEL: appendLabelLevel(text, level); break;
        case LABEL_TAG: appendLabelTag(text, tag); break;
        case LABEL_FUNCTION: appendLabelFunction(text, function); break;
        case LABEL_FILE: appendLabelFile(text, file); break;
        case LABEL_LINE: appendLabelLine(text, line); break;
        case LABEL_OWNER: appendLabelOwner(text); break;
        default: break;
        }
    }
    // With the default layout, level "I" and message "ready" give "[I]:~$ ready".
    text += kPrompt;
    va_list args;
    va_start(args, format);
    text += formatV(format, args);
    va_end(args);
    text += '\n';

    write(text, (m_logType & LOG_CONSOLE) != 0);
}

void QelLog::printLogFormat() {
    std::string text;
    // The range test skips LABEL_NONE, which would otherwise print as "[Unknow]". The default
    // layout gives "[Level]:~$ Message".
    for (LogLabel label : m_labels)
        if (label >= LABEL_TIMESTAMP && label <= LABEL_OWNER) appendBracketed(text, getLogLabelStr(label));
    text += kPrompt;
    text += "Message\n";
    write(text, (m_logType & LOG_CONSOLE) != 0);
}

void QelLog::setLogFile(const char* path) {
    // The old file is released before the new one is opened, so a failed open leaves the logger
    // without a file. It also means that reopening the same path closes the old stream before "w+"
    // empties the file.
    releaseLogFile();
    std::FILE* fp = path != nullptr ? std::fopen(path, "w+") : nullptr;
    if (fp == nullptr) {
        if (isLOG_E())
            printLog("E", "QelLog", "Qel::QelLog::setLogFile", "..\\QelLog\\qellog", 281,
                     "Set/Open log file fail: \"%s\"", path != nullptr ? path : "");
        return;
    }
    // A fresh slot: copies that shared the previous file keep theirs (closed).
    m_file = std::make_shared<FileSlot>();
    m_file->fp = fp;
    // Logged once the new stream is in place, so with the debug flag and the file bit set this is
    // the first line of the new file.
    if (isLOG_D())
        printLog("D", "QelLog", "Qel::QelLog::setLogFile", "..\\QelLog\\qellog", 285,
                 "Set/Open log file succeed: \"%s\" (%llu)", path, streamNumber(fp));
}

void QelLog::releaseLogFile() {
    std::FILE* fp = file();
    if (fp == nullptr) return;
    // Has to come before fclose, so that the message can still reach the file being closed.
    if (isLOG_D())
        printLog("D", "QelLog", "Qel::QelLog::releaseLogFile", "..\\QelLog\\qellog", 47,
                 "release log file : (%llu)", streamNumber(fp));
    std::fclose(fp);
    // Clearing the pointer also makes a second release, through this logger or a copy, return
    // early instead of closing the stream twice.
    m_file->fp = nullptr; // every copy sharing the slot sees the close
}

} // namespace Qel
