/*
 * Watches fields through an event filter and calls the check with the id of the one losing the
 * focus, unless checks are held off or stopped.
 */
#include "app/ui/FocusOutChecks.h"

#include <QEvent>
#include <QWidget>

FocusOutChecks::FocusOutChecks(std::function<void(int)> check, QObject* parent)
    : QObject(parent)
    , check_(std::move(check))
{
}

void FocusOutChecks::watch(QWidget* field, int id)
{
    fields_[field] = id;
    field->installEventFilter(this);
}

void FocusOutChecks::hold(const std::function<void()>& work)
{
    // Restoring the earlier value instead of false keeps the checks held off when one hold runs
    // inside another.
    const bool wasChecking = checking_;
    checking_ = true;
    work();
    checking_ = wasChecking;
}

bool FocusOutChecks::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !checking_ && !stopped_) {
        auto field = fields_.find(watched);
        if (field != fields_.end())
            hold([&] { check_(field->second); });
    }
    // The event is passed on, not consumed, so the field still does its own focus-out handling.
    return QObject::eventFilter(watched, event);
}
