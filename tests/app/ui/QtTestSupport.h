#pragma once

// The Qt application of the view tests (offscreen) and helpers that wait for
// events, answer modal boxes and dialogs, and run a worker beside the UI
// thread's event loop.

#include "app/ui/DialogFont.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QScreen>
#include <QTemporaryFile>
#include <QVariant>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// The offscreen screens of the tests: a large one, and a 1024 x 768 one
// beside it.
inline constexpr const char* kLargeScreen = "Large";
inline constexpr const char* kSmallScreen = "Small";

// The screen of that name; nullptr for none.
inline QScreen* screenNamed(const char* name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name))
            return screen;
    }
    return nullptr;
}

// One QApplication for the whole test program, offscreen on the screens
// above, with the program's dialog font.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty() || platform == "offscreen") {
            screens_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/lundrax-screens-XXXXXX.json"));
            if (screens_->open()) {
                screens_->write(R"({ "screens": [
                    { "name": "Large", "x": 0, "y": 0, "width": 1600, "height": 1200,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
                    { "name": "Small", "x": 1600, "y": 0, "width": 1024, "height": 768,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
                screens_->flush();
                qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens_->fileName().toLocal8Bit());
            } else {
                qputenv("QT_QPA_PLATFORM", "offscreen");
            }
        }
        static int argc = 1;
        static char name[] = "test_app_ui";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        useDialogFont();
    }
    void TearDown() override
    {
        app_.reset();
        screens_.reset();
    }

private:
    std::unique_ptr<QTemporaryFile> screens_;
    std::unique_ptr<QApplication> app_;
};

// Runs `work` on a thread of its own while the UI thread handles events, and
// returns when it has finished; false when it took longer than 30 s.
inline bool runBesideEventLoop(const std::function<void()>& work)
{
    QEventLoop loop;
    bool timedOut = false;
    QTimer::singleShot(30000, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return !timedOut;
}

// Calls `answer` with the active modal widget each time the event loop runs
// while one is up (boxes and dialogs opened by exec()), until destroyed.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer)
        : answer_(std::move(answer))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->property("answered").toBool())
                return;
            modal->setProperty("answered", true);
            answer_(modal);
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
};
