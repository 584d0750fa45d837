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
    void runQueued() { dispatcher_.runQueued(); }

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
    bool ask = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
        ask = !running_;
        running_ = true;
    }
    if (ask)
        askForRun();
}

void QtUiDispatcher::askForRun()
{
    QMetaObject::invokeMethod(receiver_.get(), "runQueued", Qt::QueuedConnection);
}

void QtUiDispatcher::runQueued()
{
    if (taken_.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (calls_.empty()) {
            running_ = false;
            return;
        }
        taken_.swap(calls_);
    }
    // The next run: in the next pass of the event loop for what is posted
    // from now on, or in a nested loop that one of these calls opens, where
    // it goes on with the ones taken here.
    askForRun();
    while (!taken_.empty()) {
        std::function<void()> call = std::move(taken_.front());
        taken_.pop_front();
        call();
    }
}

void QtUiDispatcher::invokeAndWait(const std::function<void()>& call)
{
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
