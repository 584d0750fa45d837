#pragma once

#include <vector>

#include "core/model/MalvekExport.h"

namespace qel::utility::log {

// A destination of log lines. Nothing adds sinks yet; the type exists so the
// container can own polymorphic sinks.
class LogSink {
public:
    virtual ~LogSink();
};

// The log that the core facade creates for a device and shares with its
// session and device. It owns its sinks; the list starts empty.
class Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Takes ownership; a null sink is kept as an empty entry and skipped later.
    void addSink(LogSink* sink);
    std::size_t sinkCount() const;

private:
    std::vector<LogSink*> m_sinks;
};

} // namespace qel::utility::log
