#include "core/model/Log.h"

namespace qel::utility::log {

LogSink::~LogSink() = default;

Log::Log() : m_sinks(new std::vector<LogSink*>()) {}

Log::~Log() {
    for (LogSink* sink : *m_sinks)
        delete sink; // null entries are skipped by delete itself
    delete m_sinks;
}

void Log::addSink(LogSink* sink) { m_sinks->push_back(sink); }

std::size_t Log::sinkCount() const { return m_sinks->size(); }

} // namespace qel::utility::log
