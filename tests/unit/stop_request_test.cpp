// A stop signal told to every watcher once, from the event loop: those alive when it comes (one
// deleted by another's handler is not told, and nothing breaks), and one made afterwards. The
// signal is raised from another thread, as a signal comes to any thread of a process; the event
// loop sleeps until something wakes it.

#include <QtTest>

#include "core/stop_request.h"

#include <csignal>
#include <memory>
#include <thread>

class StopRequestTest : public QObject {
    Q_OBJECT

private slots:
    void everyWatcherToldOnce()
    {
        auto first = std::make_unique<StopRequestWatcher>();
        auto second = std::make_unique<StopRequestWatcher>();
        auto doomed = std::make_unique<StopRequestWatcher>();
        int toldFirst = 0, toldSecond = 0, toldDoomed = 0;
        // The first one told deletes another: whichever order they are told in, no crash and no
        // call on the deleted one.
        connect(first.get(), &StopRequestWatcher::Stopped, this, [&] {
            ++toldFirst;
            doomed.reset();
        });
        connect(second.get(), &StopRequestWatcher::Stopped, this, [&] {
            ++toldSecond;
            doomed.reset();
        });
        connect(doomed.get(), &StopRequestWatcher::Stopped, this, [&] { ++toldDoomed; });
        QVERIFY(!StopRequested());

        QEventLoop loop;
        bool timedOut = false;
        QTimer::singleShot(20000, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        connect(second.get(), &StopRequestWatcher::Stopped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        std::thread([] { std::raise(SIGTERM); }).join();
        loop.exec();
        QVERIFY(!timedOut);
        QVERIFY(StopRequested());
        QCOMPARE(toldFirst, 1);
        QCOMPARE(toldSecond, 1);
        QCOMPARE(toldDoomed, 0);
        QVERIFY(!doomed);

        // Made after the signal: told once as well, from the event loop.
        StopRequestWatcher late;
        int toldLate = 0;
        connect(&late, &StopRequestWatcher::Stopped, this, [&] { ++toldLate; });
        QCOMPARE(toldLate, 0);
        QTRY_COMPARE(toldLate, 1);
        QCoreApplication::processEvents();
        QCOMPARE(toldLate, 1);
        QCOMPARE(toldFirst, 1);
    }
};

QTEST_GUILESS_MAIN(StopRequestTest)
#include "stop_request_test.moc"
