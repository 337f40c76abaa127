// The trend window's module as the window's program meets it: not linked, loaded from beside the
// program on first use, and called through its virtual functions only.

#include "app/trend_module_loader.h"
#include "trend/trend_window.h"

#include <QTest>

class TrendModuleTest : public QObject {
    Q_OBJECT
private slots:
    void loadedOnFirstUseAndCalledThroughItsTable()
    {
        QString error;
        QWidget owner;
        TrendWindow *window = CreateTrendWindow(&owner, &error);
        QVERIFY2(window, qPrintable(error));
        QVERIFY(window->isWindow());
        window->SetMeters(30512345, {{0, QStringLiteral("42235165")}, {1, QStringLiteral("46377936")}});
        window->SetLogPath(QString());
        window->AddSeries(30512345, 1, QStringLiteral("46377936"), 2);
        LoggedReading reading;
        reading.converter = 30512345;
        reading.meterIndex = 1;
        reading.serial = QStringLiteral("46377936");
        reading.readTime = 1000;
        reading.values[2] = 41.5f;
        window->AddReadings({reading});
        // A second window comes from the module already loaded.
        TrendWindow *second = CreateTrendWindow(&owner, &error);
        QVERIFY2(second, qPrintable(error));
        QVERIFY(second != window);
    }
};

QTEST_MAIN(TrendModuleTest)
#include "trend_module_test.moc"
