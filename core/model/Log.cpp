#include "core/model/Log.h"

namespace qel::utility::log {

LogSink::~LogSink() = default;

Log::Log() = default;

Log::~Log() {
    for (LogSink* sink : m_sinks)
        delete sink; // null entries are skipped by delete itself
}

void Log::addSink(LogSink* sink) { m_sinks.push_back(sink); }

std::size_t Log::sinkCount() const { return m_sinks.size(); }

} // namespace qel::utility::log
