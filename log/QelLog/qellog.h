#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "log/QelLog/TesselExport.h"

namespace Qel {

// Label slots of a log line, printed in slot order; values above 7 print nothing.
enum LogLabel {
    LABEL_TIMESTAMP = 0,
    LABEL_THREAD_ID = 1,
    LABEL_LEVEL = 2,
    LABEL_TAG = 3,
    LABEL_FUNCTION = 4,
    LABEL_FILE = 5,
    LABEL_LINE = 6,
    LABEL_OWNER = 7,
    LABEL_NONE = 8,
};

// Slot presets: FORMAT_LEVEL is the level alone, FORMAT_ALL the labels 0 to 7.
enum LogFormat {
    FORMAT_LEVEL = 0,
    FORMAT_ALL = 1,
};

// A named logger. Loggers are made by name and kept in a process-wide map;
// the one named "Qel" is the owner logger. A line is the labels in brackets,
// ":~$ ", the formatted message and a line feed, written to standard output
// and/or the logger's file. A logger's settings and output are not locked:
// use a logger from one thread at a time. Making and freeing loggers (also
// the owner's first making by getOwnerQel) is safe from any thread.
class TESSEL_API QelLog {
public:
    // Output type bits.
    static constexpr int LOG_OFF = 1;
    static constexpr int LOG_CONSOLE = 2;
    static constexpr int LOG_FILE = 4;
    static constexpr int SLOT_COUNT = 8;

    // The logger of that name, made with the defaults on first use.
    static QelLog* getInstance(const std::string& name);
    // The owner logger, made as "Qel" when there is none.
    static QelLog* getOwnerQel();
    // Removes the logger from the map and deletes it (its file stays open).
    // A logger that is not in the map is left alone.
    static void freeInstance(QelLog* log);
    // "Timestamp", "ThreadID", "Level", "Tag", "Function", "File", "Line",
    // "Owner", or "Unknow" for any other value.
    static const char* getLogLabelStr(int label);

    // A copy shares the open file with the original; closing it through one
    // of them leaves the other without a file, never with a dangling stream.
    QelLog(const QelLog& other);
    QelLog& operator=(const QelLog& other);

    std::string name() const;
    void setLogType(int type);
    int logType() const;
    void setDebugVisible(bool visible);
    void setInfoVisible(bool visible);
    void setWarningVisible(bool visible);
    void setErrorVisible(bool visible);
    bool isLOG_D() const;
    bool isLOG_I() const;
    bool isLOG_W() const;
    bool isLOG_E() const;

    void setLogFormat(LogLabel l0, LogLabel l1, LogLabel l2, LogLabel l3, LogLabel l4, LogLabel l5,
                      LogLabel l6, LogLabel l7);
    // FORMAT_LEVEL or FORMAT_ALL; any other value changes nothing.
    void setLogFormat(LogFormat format);

    // Prints one line unless the off bit is set. The visible flags are not
    // tested here; callers test isLOG_D() and the like first. Label texts are
    // printed as they are; only `format` is a printf format.
    void printLog(const char* level, const char* tag, const char* function, const char* file, int line,
                  const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 7, 8)))
#endif
        ;
    // Prints the slot layout: "[Label]"... ":~$ Message\n".
    void printLogFormat();

    // Opens `path` with mode "w+" after releasing the current file.
    void setLogFile(const char* path);
    bool hasLogFile() const;
    // Closes the current file, if any.
    void releaseLogFile();

private:
    struct FileSlot {
        std::FILE* fp = nullptr;
    };

    explicit QelLog(const std::string& name);
    ~QelLog();
    void init();

    static std::map<std::string, QelLog*>* createInstanceMap();
    static std::string getCurrentTimeString();
    static std::string getCurrentThreadIDString();

    void appendLabelTimeStamp(std::string& line) const;
    void appendLabelThreadID(std::string& line) const;
    void appendLabelLevel(std::string& line, const char* level) const;
    void appendLabelTag(std::string& line, const char* tag) const;
    void appendLabelFunction(std::string& line, const char* function) const;
    void appendLabelFile(std::string& line, const char* file) const;
    void appendLabelLine(std::string& line, int number) const;
    void appendLabelOwner(std::string& line) const;
    void write(const std::string& text, bool toConsole) const;
    std::FILE* file() const;

    static std::map<std::string, QelLog*>* m_pInstances;
    static QelLog* m_ownerQel;

    std::string m_name;
    int m_logType = LOG_CONSOLE;
    std::shared_ptr<FileSlot> m_file;
    bool m_debugVisible = false;
    bool m_infoVisible = true;
    bool m_warningVisible = true;
    bool m_errorVisible = true;
    LogLabel m_labels[SLOT_COUNT];
};

} // namespace Qel
