#include "app/model/device/WorkerThread.h"

#include <utility>

WorkerThread::WorkerThread(UiDispatcher& ui)
    : ui_(ui)
{
}

WorkerThread::~WorkerThread()
{
    wait();
}

void WorkerThread::start(std::function<void()> work)
{
    wait();
    running_ = true;
    thread_ = std::thread([this, work = std::move(work)] {
        work();
        running_ = false;
        // Wakes a wait on the UI thread that has nothing else to do.
        ui_.post([] {});
    });
}

void WorkerThread::wait()
{
    if (ui_.isUiThread())
        ui_.runUntil([this] { return !running_.load(); });
    // A worker started during the wait above has ended too; this one only
    // has its wake-up call left to post.
    if (thread_.joinable())
        thread_.join();
}
