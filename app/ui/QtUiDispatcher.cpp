/*
 * Runs posted calls on the UI thread by pairing each entry in a locked queue with one queued
 * runNext on the receiver. The receiver's thread decides where the calls run and what isUiThread
 * answers.
 */
#include "app/ui/QtUiDispatcher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>

// The UI thread's end of the dispatcher. Its slot is invoked by name, so the
// queued call carries nothing but the wish to run the next call.
class DispatchReceiver : public QObject {
    Q_OBJECT
public:
    explicit DispatchReceiver(QtUiDispatcher& dispatcher)
        : dispatcher_(dispatcher)
    {
    }

public slots:
    void runNext() { dispatcher_.runNext(); }

private:
    QtUiDispatcher& dispatcher_;
};

QtUiDispatcher::QtUiDispatcher()
    : receiver_(std::make_unique<DispatchReceiver>(*this))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        receiver_->moveToThread(app->thread());
}

QtUiDispatcher::~QtUiDispatcher() = default;

void QtUiDispatcher::post(std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Queued even when posted from the UI thread, so post returns before the call runs.
    QMetaObject::invokeMethod(receiver_.get(), "runNext", Qt::QueuedConnection);
}

void QtUiDispatcher::runNext()
{
    std::function<void()> call;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (calls_.empty())
            return;
        call = std::move(calls_.front());
        calls_.pop_front();
    }
    // Runs after the lock is released, so the call may itself post or enter a nested event loop
    // without deadlock.
    call();
}

void QtUiDispatcher::invokeAndWait(const std::function<void()>& call)
{
    // Waiting on the UI thread for a call queued to that same thread would block it for good,
    // hence the direct call.
    if (isUiThread())
        call();
    else
        postAndWait(call);
}

void QtUiDispatcher::runUntil(const std::function<bool()>& finished)
{
    while (!finished())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool QtUiDispatcher::isUiThread() const
{
    return QThread::currentThread() == receiver_->thread();
}

#include "QtUiDispatcher.moc"
