/*
 * Keeps the progress window's widgets equal to a ProgressState: each setter or message changes the
 * state first and then redraws from it. Calls that may come from another thread are wrapped as
 * work for the UI dispatcher, so the state and the widgets are touched on the UI thread only. The
 * factory gives each operation its own window behind a handle, and dropping the handle deletes the
 * window.
 */
#include "app/ui/CProgressDlg.h"

#include "app/ui/ControlNames.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

CProgressDlg::CProgressDlg(UiDispatcher& ui, QWidget* parent)
    : QDialog(parent)
    , ui_(ui)
    , text_(new QLabel(this))
    , bar_(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Progress"));
    setModal(false);
    text_->setObjectName(controlName(ProgressState::kTextControl));
    bar_->setObjectName(controlName(ProgressState::kBarControl));
    bar_->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    showState();
}

void CProgressDlg::showState()
{
    text_->setText(QString::fromStdString(state_.text()));
    // QProgressBar ignores a value outside its range, so the new range must be in place first:
    // going from 0..10 to 0..50, a position of 30 would otherwise be dropped.
    bar_->setRange(0, state_.barMax());
    bar_->setValue(state_.pos());
    if (state_.visible() != isVisible())
        setVisible(state_.visible());
}

void CProgressDlg::setText(const std::string& text)
{
    state_.setText(text);
    showState();
}

void CProgressDlg::setPos(int pos)
{
    state_.setPos(pos);
    showState();
}

void CProgressDlg::setRange(int max)
{
    state_.setRange(max);
    showState();
}

int CProgressDlg::handleMessage(int message, long lParam)
{
    const int result = state_.handleMessage(message, lParam);
    showState();
    // Emitted after the state and the widgets are up to date, so a receiver that reads state()
    // sees the message's effect.
    emit messageHandled(message, lParam);
    return result;
}

void CProgressDlg::postMessage(int message, long lParam)
{
    // The queued work can run after the window has been destroyed; the QPointer is then null and
    // the message is dropped.
    QPointer<CProgressDlg> self(this);
    ui_.post([self, message, lParam] {
        if (self)
            self->handleMessage(message, lParam);
    });
}

void CProgressDlg::apply(std::function<void(CProgressDlg&)> change)
{
    if (ui_.isUiThread()) {
        change(*this);
        return;
    }
    QPointer<CProgressDlg> self(this);
    ui_.post([self, change = std::move(change)] {
        if (self)
            change(*self);
    });
}

void CProgressDlg::start(const std::string& text, int rangeMax)
{
    // Posted as one piece of work, so from another thread the four changes cannot be interleaved
    // with other posted messages. The show message comes last, when text, position and range are
    // already set.
    apply([text, rangeMax](CProgressDlg& d) {
        d.setText(text);
        d.setPos(0);
        d.setRange(rangeMax);
        d.handleMessage(WM_PROGRESS_SHOW, 0);
    });
}

void CProgressDlg::step(int position)
{
    apply([position](CProgressDlg& d) { d.handleMessage(WM_PROGRESS_STEP, position); });
}

void CProgressDlg::done()
{
    apply([](CProgressDlg& d) { d.handleMessage(WM_PROGRESS_DONE, 0); });
}

namespace {

// The operation's hold on its window: forwards to it, and deletes it on the
// UI thread when dropped, after whatever the operation posted to it.
class ProgressWindowHandle : public ProgressReporter {
public:
    ProgressWindowHandle(UiDispatcher& ui, CProgressDlg* window)
        : ui_(ui)
        , window_(window)
    {
    }
    ~ProgressWindowHandle() override
    {
        // Copied to a local because the posted deletion runs after this handle is gone and must
        // not reach its members.
        CProgressDlg* window = window_;
        if (ui_.isUiThread())
            delete window;
        else
            ui_.post([window] { delete window; });
    }
    void start(const std::string& text, int rangeMax) override { window_->start(text, rangeMax); }
    void step(int position) override { window_->step(position); }
    void done() override { window_->done(); }

private:
    UiDispatcher& ui_;
    CProgressDlg* window_;
};

} // namespace

std::unique_ptr<ProgressReporter> QtProgressFactory::create()
{
    CProgressDlg* window = nullptr;
    // The widget has to be created on the UI thread, and the wait ensures that the pointer,
    // captured by reference, is set before the handle takes it.
    ui_.invokeAndWait([&] { window = new CProgressDlg(ui_, parent_); });
    return std::make_unique<ProgressWindowHandle>(ui_, window);
}
