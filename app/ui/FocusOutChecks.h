#pragma once

// Runs a dialog field's check when the field loses the focus (a focus-out
// event, so that leaving a field without Enter counts and Enter alone does
// not). A check's message box takes the focus from the next field; that
// focus change runs no second check, nor does one while `hold` runs work or
// after `stop`.

#include <QObject>

#include <functional>
#include <map>

class QWidget;

class FocusOutChecks : public QObject {
    Q_OBJECT
public:
    // `check` gets the id the field was watched with.
    FocusOutChecks(std::function<void(int)> check, QObject* parent);

    void watch(QWidget* field, int id);
    // Runs `work`, which may open a message box, with the checks held off.
    void hold(const std::function<void()>& work);
    // No more checks (the dialog closes).
    void stop() { stopped_ = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(int)> check_;
    std::map<QObject*, int> fields_;
    bool checking_ = false;
    bool stopped_ = false;
};
