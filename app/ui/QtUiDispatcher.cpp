#include "app/ui/QtUiDispatcher.h"

#include <QCoreApplication>
#include <QThread>

QtUiDispatcher::QtUiDispatcher()
    : receiver_(std::make_unique<QObject>())
{
    if (QCoreApplication* app = QCoreApplication::instance())
        receiver_->moveToThread(app->thread());
}

QtUiDispatcher::~QtUiDispatcher() = default;

void QtUiDispatcher::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(receiver_.get(), std::move(call), Qt::QueuedConnection);
}

void QtUiDispatcher::invokeAndWait(const std::function<void()>& call)
{
    if (isUiThread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(receiver_.get(), [&call] { call(); }, Qt::BlockingQueuedConnection);
}

bool QtUiDispatcher::isUiThread() const
{
    return QThread::currentThread() == receiver_->thread();
}
