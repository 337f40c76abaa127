// The reading log from the current-values page: "Įrašinėti reikšmes" keeps each cycle's new
// readings (a row only when a meter's read time moved), resumes a log of ours, refuses another
// program's file untouched, stops with a message on a full disk or a path it cannot write while
// the polling goes on; NaN and infinities kept and exported as the grid shows them; the export's
// stretch and meters; the trend window from a log and fed live, its mouse, cursor and PNG.

#include "app/values_log_bar.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#include "core/float_order.h"
#include "core/meter_address.h"
#include "core/table_text.h"
#include "core/value_text.h"
#include "session/current_values_controller.h"
#include "store/reading_export.h"
#include "store/reading_log.h"
#include "support/window_harness.h"
#include "support/converter_test_access.h"
#include "trend/trend_window.h"
#include "widgets/elided_label.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDateTimeAxis>
#include <QSet>
#include <QFile>
#include <QImage>
#include <QLegendMarker>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

#include <cmath>
#include <limits>

namespace {

using Values = std::array<float, 12>;
constexpr uint32_t kBaseTime = 834842096;   // 2024-06-15 ...

void SetBlock(RegisterMapBackend &r, int meter, uint16_t status, const Values &values, uint32_t readTime)
{
    const auto base = uint16_t(RegEsamos + EsamuBlokas * meter);
    r.SetRegister(base, status);
    for (int k = 0; k < 12; ++k) {
        uint8_t b[4];
        FloatToBytes(values[size_t(k)], 0, b);
        r.SetRegister(uint16_t(base + 1 + 2 * k), uint16_t(b[0] << 8 | b[1]));
        r.SetRegister(uint16_t(base + 2 + 2 * k), uint16_t(b[2] << 8 | b[3]));
    }
    r.SetRegister(uint16_t(base + 25), uint16_t(readTime >> 16));
    r.SetRegister(uint16_t(base + 26), uint16_t(readTime & 0xFFFF));
}

Values SomeValues(int meter, int round)
{
    Values v{};
    for (int k = 0; k < 12; ++k)
        v[size_t(k)] = float(meter * 100 + k) + 0.25f * float(round);
    return v;
}

// Every meter read anew at minute `minute`.
void FillBlocks(RegisterMapBackend &r, int meters, int minute)
{
    for (int i = 0; i < meters; ++i)
        SetBlock(r, i, 0xFFFF, SomeValues(i, minute), kBaseTime + uint32_t(60 * minute + i));
}

TForm1 &StartOnValuesPage(WindowHarness &h, int meters)
{
    FillReadableConverter(h.registers);
    FillBlocks(h.registers, meters, 0);
    TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
    form.PgMain->setCurrentWidget(form.TabEsamos);
    TEST_DATA(form).SkaitikliuKiekis = int16_t(meters);
    return form;
}

// One whole values cycle, and what the log's thread made of it.
void RunCycle(TForm1 &form)
{
    bool ended = false;
    const auto c = QObject::connect(form.Keitiklis->Values(), &CurrentValuesController::CycleEnded, [&] { ended = true; });
    QMetaObject::invokeMethod(form.Timer1, "timeout");
    QTRY_VERIFY_WITH_TIMEOUT(ended, 5000);
    QObject::disconnect(c);
    QTRY_COMPARE_WITH_TIMEOUT(form.LogBar->Writer().Pending(), 0, 5000);
}

QList<LoggedReading> ReadLog(const QString &path, uint32_t converter)
{
    ReadingLog log;
    QString error;
    if (!log.Open(path, &error)) {
        qWarning() << error;
        return {};
    }
    return log.Readings(converter, {}, 0, UINT32_MAX);
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QStringList> CsvRows(const QString &path)
{
    return ParseCsv(FileBytes(path), 100000).rows;
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, 4) == 0;
}

} // namespace

class ValuesLogTest : public QObject {
    Q_OBJECT
private slots:
    void CyclesKeptResumedAndRemembered();
    void ForeignAndUnopenableFilesRefused();
    void FullDiskStopsLoggingPollingGoesOn();
    void MeterThatLeftItsRowIsNeitherShownNorKeptAsTheNewOne();
    void LoggingLeftOnGoesOnAfterARestart();
    void NanAndInfinitiesKeptAndExportedAsTheGridShowsThem();
    void ExportTakesTheStretchAndMetersChosen();
    void TrendWindowFromLogAndLive();
    void TrendFromGridContextMenuFollowsThePolling();
    void TrendTimeLabelsDifferFromTickToTick_data();
    void TrendTimeLabelsDifferFromTickToTick();
};

void ValuesLogTest::CyclesKeptResumedAndRemembered()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reiksmes.sqlite"));
    WindowHarness h;
    h.fileAnswer = [&](const FileQuestion &) { return path; };
    TForm1 &form = StartOnValuesPage(h, 3);
    ValuesLogBar *bar = form.LogBar;
    QVERIFY(bar);
    QVERIFY(!bar->Keeper().Active());   // off: a cycle's end takes nothing

    // The first use asks for the file.
    bar->Box()->click();
    QVERIFY(bar->Logging());
    QCOMPARE(h.fileQuestions.size(), 1);
    QVERIFY(h.fileQuestions[0].save);
    RunCycle(form);
    QList<LoggedReading> kept = ReadLog(path, form.Data().GamyklinisNumeris);
    QCOMPARE(kept.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(kept[i].meterIndex, i);
        QCOMPARE(kept[i].serial, SerialText(form.Data().SkaitikliuAdresai[size_t(i)]));
        QCOMPARE(kept[i].readTime, kBaseTime + uint32_t(i));
        QCOMPARE(kept[i].values, SomeValues(i, 0));
        QVERIFY(qAbs(kept[i].loggedAt - QDateTime::currentSecsSinceEpoch()) < 60);
    }
    QVERIFY2(bar->StatusText().contains(QStringLiteral("žurnale reikšmių: 3")), qPrintable(bar->StatusText()));
    QVERIFY(bar->StatusText().contains(QDir::toNativeSeparators(path)));

    // Nothing moved: nothing new; one meter read again: one row.
    RunCycle(form);
    QCOMPARE(ReadLog(path, form.Data().GamyklinisNumeris).size(), 3);
    SetBlock(h.registers, 1, 0xFFFF, SomeValues(1, 1), kBaseTime + 61);
    RunCycle(form);
    kept = ReadLog(path, form.Data().GamyklinisNumeris);
    QCOMPARE(kept.size(), 4);
    QCOMPARE(kept[2].readTime, kBaseTime + 61);
    QCOMPARE(kept[2].values, SomeValues(1, 1));
    QVERIFY2(bar->StatusText().contains(QStringLiteral("žurnale reikšmių: 4")), qPrintable(bar->StatusText()));

    // Off: no question, nothing kept; the file name is in the settings file under a key of its own.
    bar->Box()->click();
    QVERIFY(!bar->Logging());
    QVERIFY(!bar->Keeper().Active());
    SetBlock(h.registers, 2, 0xFFFF, SomeValues(2, 2), kBaseTime + 122);
    RunCycle(form);
    QCOMPARE(ReadLog(path, form.Data().GamyklinisNumeris).size(), 4);
    QVERIFY2(h.ReadConfig().contains("[Zurnalas]"), h.ReadConfig().constData());
    QVERIFY(h.ReadConfig().contains(("Failas=" + path).toUtf8()));
    QVERIFY(h.ReadConfig().contains("COMM=1"));
    h.Close();

    // A new window resumes the remembered log without asking, and appends to it: the reading it
    // missed while off is kept, the ones it holds are not kept twice.
    WindowHarness again;
    again.WriteConfig(h.ReadConfig());
    FillReadableConverter(again.registers);
    FillBlocks(again.registers, 3, 0);
    SetBlock(again.registers, 1, 0xFFFF, SomeValues(1, 1), kBaseTime + 61);
    SetBlock(again.registers, 2, 0xFFFF, SomeValues(2, 2), kBaseTime + 122);
    TForm1 &second = again.StartShown(h.ReadConfig());
    second.PgMain->setCurrentWidget(second.TabEsamos);
    TEST_DATA(second).SkaitikliuKiekis = 3;
    second.LogBar->Box()->click();
    QVERIFY(second.LogBar->Logging());
    QCOMPARE(again.fileQuestions.size(), 0);
    RunCycle(second);
    kept = ReadLog(path, second.Data().GamyklinisNumeris);
    QCOMPARE(kept.size(), 5);
    QCOMPARE(kept.last().readTime, kBaseTime + 122);
    QVERIFY2(second.LogBar->StatusText().contains(QStringLiteral("žurnale reikšmių: 5")),
             qPrintable(second.LogBar->StatusText()));
}

void ValuesLogTest::ForeignAndUnopenableFilesRefused()
{
    QTemporaryDir dir;
    // A text file, and another program's SQLite database.
    const QString text = dir.filePath(QStringLiteral("notes.sqlite"));
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a log\n");
    }
    const QString foreign = dir.filePath(QStringLiteral("other.db"));
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(foreign);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(x)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES(1)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/log.sqlite"));

    for (const QString &path : {text, foreign, missingFolder}) {
        const QByteArray before = FileBytes(path);
        WindowHarness h;
        h.fileAnswer = [&](const FileQuestion &) { return path; };
        TForm1 &form = StartOnValuesPage(h, 2);
        form.LogBar->Box()->click();
        QVERIFY2(!form.LogBar->Logging(), qPrintable(path));
        QVERIFY(!form.LogBar->Box()->isChecked());
        QCOMPARE(h.messages.size(), 1);
        QVERIFY2(h.messages[0].text.contains(QStringLiteral("atidaryti nepavyko")), qPrintable(h.messages[0].text));
        QVERIFY(form.LogBar->StatusText().startsWith(QStringLiteral("Įrašinėjimas sustabdytas")));
        if (path != missingFolder)
            QVERIFY2(h.messages[0].informative.contains(QStringLiteral("nėra reikšmių žurnalas")),
                     qPrintable(h.messages[0].informative));
        // Left untouched: the same bytes, no journal beside it, and not remembered.
        QCOMPARE(FileBytes(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        QVERIFY(!h.ReadConfig().contains("[Zurnalas]"));
        // The polling goes on.
        RunCycle(form);
        QVERIFY(form.Data().SkaitikliuReiksmes[1].Galioja);
    }
}

void ValuesLogTest::FullDiskStopsLoggingPollingGoesOn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.sqlite"));
    WindowHarness h;
    h.fileAnswer = [&](const FileQuestion &) { return path; };
    TForm1 &form = StartOnValuesPage(h, 60);
    // A log that can grow to a few pages only: as a disk that fills up.
    form.LogBar->PageLimit = 8;
    qint64 now = 0;
    form.LogBar->ClockMs = [&now] { return now; };
    form.LogBar->Box()->click();
    QVERIFY(form.LogBar->Logging());
    int minute = 0;
    int cycles = 0;
    while (form.LogBar->Logging() && cycles < 40) {
        FillBlocks(h.registers, 60, ++minute);
        RunCycle(form);
        ++cycles;
    }
    QVERIFY2(!form.LogBar->Logging(), "the log never filled up");
    // Still asked for: the box stays ticked, the text beside it says it is stopped and why.
    QVERIFY(form.LogBar->Box()->isChecked());
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].text, QStringLiteral("Reikšmės nebeįrašinėjamos į žurnalą"));
    // In the operator's words, with what to do: not the database's English.
    const QString informative = h.messages[0].informative;
    QVERIFY2(informative.startsWith(QStringLiteral("diske nebėra vietos. Atlaisvinkite vietos diske")), qPrintable(informative));
    QVERIFY2(informative.contains(QStringLiteral("atsinaujins savaime")), qPrintable(informative));
    QVERIFY2(!informative.contains(QStringLiteral("full")) && !informative.contains(QStringLiteral("transakcijos")),
             qPrintable(informative));
    QVERIFY2(form.LogBar->StatusText().startsWith(QStringLiteral("Įrašinėjimas sustabdytas: diske nebėra vietos")),
             qPrintable(form.LogBar->StatusText()));
    SaveLightAndDarkShots(&form, QStringLiteral("values-log-disk-full"));
    // Whole cycles only: every meter has as many readings as the others.
    const QList<LoggedReading> kept = ReadLog(path, form.Data().GamyklinisNumeris);
    QVERIFY(!kept.isEmpty());
    QCOMPARE(kept.size() % 60, 0);
    // The polling goes on, and nothing more is asked of the log.
    h.line.ClearLog();
    FillBlocks(h.registers, 60, ++minute);
    RunCycle(form);
    QCOMPARE(form.Data().SkaitikliuReiksmes[59].NuskaitymoLaikas, DeviceTimeToDateTime(kBaseTime + uint32_t(60 * minute + 59)));
    QVERIFY(h.line.Requests().size() >= 60);
    QCOMPARE(h.messages.size(), 1);

    // Tried again after a while; the disk still full: quietly stopped still.
    now += ValuesLogBar::RetryMs;
    FillBlocks(h.registers, 60, ++minute);
    RunCycle(form);
    QVERIFY(!form.LogBar->Logging());
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(ReadLog(path, form.Data().GamyklinisNumeris).size(), kept.size());

    // Space freed: the next try resumes by itself, the cycle's readings are kept, and the status
    // line says so.
    form.LogBar->PageLimit = 0;
    now += ValuesLogBar::RetryMs / 2;
    RunCycle(form);
    QVERIFY(!form.LogBar->Logging());   // not before its time
    now += ValuesLogBar::RetryMs / 2;
    FillBlocks(h.registers, 60, ++minute);
    RunCycle(form);
    QVERIFY(form.LogBar->Logging());
    QCOMPARE(ReadLog(path, form.Data().GamyklinisNumeris).size(), kept.size() + 60);
    QCOMPARE(h.messages.size(), 1);
    QVERIFY2(form.LbIrasymas->FullText().startsWith(QStringLiteral("Reikšmės vėl įrašinėjamos į žurnalą")),
             qPrintable(form.LbIrasymas->FullText()));
    QVERIFY2(form.LogBar->StatusText().startsWith(QStringLiteral("Įrašoma į ")), qPrintable(form.LogBar->StatusText()));
}

void ValuesLogTest::LoggingLeftOnGoesOnAfterARestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reiksmes.sqlite"));
    QByteArray config;
    {
        WindowHarness h;
        h.fileAnswer = [&](const FileQuestion &) { return path; };
        TForm1 &form = StartOnValuesPage(h, 2);
        form.LogBar->Box()->click();
        RunCycle(form);
        QCOMPARE(ReadLog(path, form.Data().GamyklinisNumeris).size(), 2);
        // Closed with the box ticked.
        h.Close();
        config = h.ReadConfig();
        QVERIFY2(config.contains("Irasineti=1"), config.constData());
    }
    {
        // The next start goes on logging, asking nothing.
        WindowHarness h;
        FillReadableConverter(h.registers);
        FillBlocks(h.registers, 2, 1);
        TForm1 &form = h.StartShown(config);
        QVERIFY(form.LogBar->Logging());
        QVERIFY(form.LogBar->Box()->isChecked());
        QVERIFY(h.fileQuestions.isEmpty());
        QVERIFY(h.messages.isEmpty());
        form.PgMain->setCurrentWidget(form.TabEsamos);
        TEST_DATA(form).SkaitikliuKiekis = 2;
        RunCycle(form);
        QCOMPARE(ReadLog(path, form.Data().GamyklinisNumeris).size(), 4);
        h.Close();
        QVERIFY(h.ReadConfig().contains("Irasineti=1"));
    }
    {
        // The remembered file's folder is gone (a stick not plugged in): said beside the box and on
        // the status line, no box; once it is back, logging goes on by itself.
        const QString stick = dir.filePath(QStringLiteral("stick"));
        const QString later = QDir(stick).filePath(QStringLiteral("log.sqlite"));
        QByteArray moved = config;
        moved.replace(("Failas=" + path).toUtf8(), ("Failas=" + later).toUtf8());
        WindowHarness h;
        FillReadableConverter(h.registers);
        FillBlocks(h.registers, 2, 2);
        qint64 now = 0;
        TForm1 &form = h.StartShown(moved);
        form.LogBar->ClockMs = [&now] { return now; };
        QVERIFY(!form.LogBar->Logging());
        QVERIFY(form.LogBar->Box()->isChecked());
        QVERIFY(h.messages.isEmpty());
        QVERIFY2(form.LogBar->StatusText().startsWith(QStringLiteral("Įrašinėjimas sustabdytas: ")), qPrintable(form.LogBar->StatusText()));
        QVERIFY2(form.LogBar->StatusText().endsWith(QStringLiteral("bandoma vėl kas 30 s")), qPrintable(form.LogBar->StatusText()));
        form.PgMain->setCurrentWidget(form.TabEsamos);
        TEST_DATA(form).SkaitikliuKiekis = 2;
        QVERIFY(QDir().mkpath(stick));
        now += 2 * ValuesLogBar::RetryMs;   // its first try was timed on the real clock, at the start
        RunCycle(form);
        QVERIFY2(form.LogBar->Logging(), qPrintable(form.LogBar->StatusText()));
        QCOMPARE(ReadLog(later, form.Data().GamyklinisNumeris).size(), 2);
        QVERIFY(h.messages.isEmpty());

        // Turned off by the operator: the next start leaves it off.
        form.LogBar->Box()->click();
        QVERIFY(!form.LogBar->Logging());
        h.Close();
        QVERIFY(h.ReadConfig().contains("Irasineti=0"));
        WindowHarness next;
        FillReadableConverter(next.registers);
        TForm1 &third = next.StartShown(h.ReadConfig());
        QVERIFY(!third.LogBar->Logging());
        QVERIFY(!third.LogBar->Box()->isChecked());
    }
}

void ValuesLogTest::MeterThatLeftItsRowIsNeitherShownNorKeptAsTheNewOne()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reiksmes.sqlite"));
    WindowHarness h;
    h.fileAnswer = [&](const FileQuestion &) { return path; };
    // Three meters in the converter's list, read with the configuration; each read before the
    // converter's clock (kBaseTime) shows.
    const MeterListLayout &layout = SecondMeterListLayout;
    h.registers.SetRegister(uint16_t(layout.count), 3);
    for (int i = 0; i < layout.meterSlots; ++i) {
        h.registers.SetRegisters(uint16_t(layout.addresses + 4 * i), {uint16_t(0x1100 * (i + 1) + 0x11), 0x1111, 0x2D2C, 0x0704});
        h.registers.SetRegister(uint16_t(layout.indexes + i), uint16_t(i));
    }
    h.registers.SetAcceptAnyWrite(true);
    FillReadableConverter(h.registers);
    for (int i = 0; i < 3; ++i)
        SetBlock(h.registers, i, 0xFFFF, SomeValues(i, 0), kBaseTime - 100 + uint32_t(i));
    TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
    QCOMPARE(form.Data().SkaitikliuKiekis, 3);
    form.PgMain->setCurrentWidget(form.TabEsamos);
    form.LogBar->Box()->click();
    QVERIFY(form.LogBar->Logging());
    RunCycle(form);
    QCOMPARE(ReadLog(path, form.Data().GamyklinisNumeris).size(), 3);
    const QString oldSerial = SerialText(form.Data().SkaitikliuAdresai[2]);
    QVERIFY(!form.GridEsamos->GetCellEx(2, 3).trimmed().isEmpty());

    // Row 3 gets another meter's serial number, and the list is sent.
    form.PgMain->setCurrentWidget(form.TabKonfiguravimas);
    WaitIdle(form);
    form.GridSkaitikliuAdresai->SetCellEx(2, 3, QStringLiteral("87654321"));
    QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
    WaitIdle(form);
    QCOMPARE(SerialText(form.Data().SkaitikliuAdresai[2]), QStringLiteral("87654321"));

    // The converter's block of row 3 still holds the meter that left: the row shows no reading,
    // and nothing is kept under the new serial number.
    form.PgMain->setCurrentWidget(form.TabEsamos);
    RunCycle(form);
    RunCycle(form);
    QVERIFY(!form.Data().SkaitikliuReiksmes[2].Galioja);
    QCOMPARE(form.GridEsamos->GetCellEx(2, 3), QString());
    QCOMPARE(form.GridEsamos->RowLookOf(3).placeholder, QStringLiteral("dar nenuskaityta"));
    QVERIFY(form.GridEsamos->CellHint(0, 3).contains(QStringLiteral("87654321")));
    QVERIFY(!form.GridEsamos->GetCellEx(2, 2).trimmed().isEmpty());
    QList<LoggedReading> kept = ReadLog(path, form.Data().GamyklinisNumeris);
    QCOMPARE(kept.size(), 3);
    for (const LoggedReading &r : kept)
        QVERIFY(r.serial != QStringLiteral("87654321"));

    // The converter reads the new meter: shown and kept under it; the old one's rows stay its own.
    SetBlock(h.registers, 2, 0xFFFF, SomeValues(7, 1), kBaseTime + 600);
    RunCycle(form);
    QVERIFY(form.Data().SkaitikliuReiksmes[2].Galioja);
    QCOMPARE(form.GridEsamos->GetCellEx(2, 3), CurrentValueText(SomeValues(7, 1)[0]));
    kept = ReadLog(path, form.Data().GamyklinisNumeris);
    QCOMPARE(kept.size(), 4);
    QCOMPARE(kept.last().serial, QStringLiteral("87654321"));
    QCOMPARE(kept.last().readTime, kBaseTime + 600);
    QCOMPARE(kept.last().values, SomeValues(7, 1));
    QCOMPARE(std::count_if(kept.begin(), kept.end(), [&](const LoggedReading &r) { return r.serial == oldSerial; }), 1);
}

void ValuesLogTest::NanAndInfinitiesKeptAndExportedAsTheGridShowsThem()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.sqlite"));
    const QString csv = dir.filePath(QStringLiteral("odd.csv"));
    WindowHarness h;
    h.fileAnswer = [&](const FileQuestion &q) { return q.filter.contains(QStringLiteral("csv")) ? csv : path; };
    TForm1 &form = StartOnValuesPage(h, 2);
    const float inf = std::numeric_limits<float>::infinity();
    Values odd = SomeValues(1, 0);
    odd[0] = std::numeric_limits<float>::quiet_NaN();
    odd[1] = inf;
    odd[2] = -inf;
    odd[3] = 0.0f;
    odd[4] = -0.0f;
    odd[5] = 3.4e38f;
    odd[6] = 1234567.125f;
    SetBlock(h.registers, 1, 0xFFFF, odd, kBaseTime + 1);
    form.LogBar->Box()->click();
    RunCycle(form);
    const QList<LoggedReading> kept = ReadLog(path, form.Data().GamyklinisNumeris);
    QCOMPARE(kept.size(), 2);
    for (int k = 0; k < 12; ++k)
        QVERIFY2(SameBits(kept[1].values[size_t(k)], odd[size_t(k)]) || (std::isnan(odd[size_t(k)]) && std::isnan(kept[1].values[size_t(k)])),
                 qPrintable(QString::number(k)));

    // The export's row reads as the grid's.
    form.LogBar->ExportChoiceSink = [](const QList<LoggedMeter> &) { return ReadingExportChoice{}; };
    form.LogBar->ExportLog();
    const QList<QStringList> rows = CsvRows(csv);
    QCOMPARE(rows.size(), 3);
    const TextTable grid = form.Files->CurrentValuesTable();
    QCOMPARE(rows[0].mid(2), grid[0]);
    QCOMPARE(rows[0][0], QStringLiteral("Keitiklis"));
    QCOMPARE(rows[0][1], QStringLiteral("Sk. numeris"));
    for (int r = 1; r <= 2; ++r) {
        QCOMPARE(rows[r].mid(2), grid[r]);
        QCOMPARE(rows[r][0], QString::number(form.Data().GamyklinisNumeris));
        QCOMPARE(rows[r][1], SerialText(form.Data().SkaitikliuAdresai[size_t(r - 1)]));
    }
    QCOMPARE(rows[2][4], QStringLiteral(" "));
    QCOMPARE(rows[2][5], QStringLiteral("∞"));
    QCOMPARE(rows[2][6], QStringLiteral("-∞"));
    QVERIFY2(h.MessageTexts().isEmpty(), qPrintable(h.MessageTexts().join('\n')));
}

void ValuesLogTest::ExportTakesTheStretchAndMetersChosen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stretch.sqlite"));
    WindowHarness h;
    h.fileAnswer = [&](const FileQuestion &) { return path; };
    TForm1 &form = StartOnValuesPage(h, 3);
    form.LogBar->Box()->click();
    for (int minute = 0; minute < 5; ++minute) {
        FillBlocks(h.registers, 3, minute);
        RunCycle(form);
    }
    QCOMPARE(ReadLog(path, form.Data().GamyklinisNumeris).size(), 15);
    struct Case {
        const char *name;
        QList<int> meters;
        int firstMinute, lastMinute;
        int rows;
    };
    const Case cases[] = {
        {"all meters, everything", {}, 0, 4, 15},
        {"one meter, minutes 1..3", {2}, 1, 3, 3},
        {"two meters, minute 4 only", {0, 1}, 4, 4, 2},
        {"a stretch before the log", {0, 1, 2}, -100, -10, 0},
    };
    for (const Case &c : cases) {
        ReadingExportChoice choice;
        for (int m : c.meters)
            choice.meters.append({form.Data().GamyklinisNumeris, m, SerialText(form.Data().SkaitikliuAdresai[size_t(m)])});
        choice.from = uint32_t(qint64(kBaseTime) + 60 * c.firstMinute);
        choice.to = uint32_t(qint64(kBaseTime) + 60 * c.lastMinute + 59);
        const QString out = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".csv"));
        QString error;
        qint64 rows = -1;
        QVERIFY2(form.LogBar->ExportTo(choice, out, &error, &rows), qPrintable(error));
        QCOMPARE(rows, qint64(c.rows));
        const QList<QStringList> csv = CsvRows(out);
        QCOMPARE(csv.size(), c.rows + 1);
        for (int r = 1; r < csv.size(); ++r) {
            const int meter = csv[r][2].toInt() - 1;
            QVERIFY2(c.meters.isEmpty() || c.meters.contains(meter), c.name);
            const QDateTime read = QDateTime::fromString(csv[r][3], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const qint64 minute = (qint64(DateTimeToDeviceTime(WallClock(read.date(), read.time()))) - kBaseTime) / 60;
            QVERIFY2(minute >= c.firstMinute && minute <= c.lastMinute, c.name);
            QCOMPARE(csv[r][4], CurrentValueText(SomeValues(meter, int(minute))[0]));
        }
    }
    // An export into a folder that is not there: the reason, and nothing written.
    QString error;
    QVERIFY(!form.LogBar->ExportTo({}, dir.filePath(QStringLiteral("none/x.csv")), &error));
    QVERIFY(!error.isEmpty());
}

void ValuesLogTest::TrendWindowFromLogAndLive()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trend.sqlite"));
    {
        ReadingLog log;
        QString error;
        QVERIFY(log.Open(path, &error));
        for (int minute = 0; minute < 120; ++minute) {
            QList<LoggedReading> cycle;
            for (int meter = 0; meter < 3; ++meter) {
                LoggedReading r;
                r.converter = 777;
                r.meterIndex = meter;
                r.serial = QStringLiteral("0000000%1").arg(meter);
                r.readTime = kBaseTime + uint32_t(60 * minute);
                r.values = SomeValues(meter, minute);
                if (minute == 7)
                    r.values[0] = std::numeric_limits<float>::quiet_NaN();   // no point there
                r.loggedAt = 1718450000 + 60 * minute;
                cycle << r;
            }
            QVERIFY(log.AppendCycle(cycle, &error));
        }
    }
    TrendWindow trends;
    trends.resize(900, 500);
    trends.SetLogPath(path);
    trends.SetHours(0);
    trends.AddSeries(777, 0, QStringLiteral("00000000"), 0);
    trends.AddSeries(777, 2, QStringLiteral("00000002"), 9);
    trends.AddSeries(777, 2, QStringLiteral("00000002"), 9);   // once only
    trends.show();
    QTRY_VERIFY_WITH_TIMEOUT(!trends.HistoryLoading(), 5000);
    QVERIFY(trends.HistoryProblem().isEmpty());
    QCOMPARE(trends.SeriesCount(), 2);
    QCOMPARE(trends.PointCount(0), 119);
    QCOMPARE(trends.PointCount(1), 120);
    QCOMPARE(trends.SeriesNames(), QStringList({QStringLiteral("Nr. 1 (00000000): Energija 1"),
                                                QStringLiteral("Nr. 3 (00000002): Grįžtama temperat.")}));
    QCOMPARE(trends.Chart()->legend()->markers().size(), 2);
    // The hours asked for count back from the meter's last reading.
    trends.SetHours(1);
    QTRY_VERIFY_WITH_TIMEOUT(!trends.HistoryLoading(), 5000);
    QCOMPARE(trends.PointCount(1), 61);
    trends.SetHours(12);   // no such choice: the next longer one, as the box shows
    QCOMPARE(trends.Hours(), 24);
    QTRY_VERIFY_WITH_TIMEOUT(!trends.HistoryLoading(), 5000);
    QCOMPARE(trends.PointCount(1), 120);
    trends.SetHours(1);
    QTRY_VERIFY_WITH_TIMEOUT(!trends.HistoryLoading(), 5000);

    // Live readings follow; a reading of another meter or one not newer is not drawn.
    LoggedReading next{777, 2, QStringLiteral("00000002"), kBaseTime + 60 * 120, SomeValues(2, 120), 0};
    LoggedReading other{777, 1, QStringLiteral("00000001"), kBaseTime + 60 * 120, SomeValues(1, 120), 0};
    LoggedReading old{777, 2, QStringLiteral("00000002"), kBaseTime + 60 * 5, SomeValues(2, 5), 0};
    LoggedReading notANumber = next;
    notANumber.readTime += 60;
    notANumber.values[9] = std::numeric_limits<float>::quiet_NaN();
    trends.AddReadings({next, other, old, notANumber});
    QCOMPARE(trends.PointCount(1), 62);
    auto *axis = qobject_cast<QDateTimeAxis *>(trends.Chart()->axes(Qt::Horizontal).constFirst());
    QCOMPARE(double(axis->max().toMSecsSinceEpoch()), TrendWindow::TimeX(next.readTime));

    // The wheel zooms about the mouse, a drag pans, a double click shows all again.
    QChartView *view = trends.ChartView();
    const QPoint centre = view->mapFromScene(trends.Chart()->plotArea().center());
    const qint64 spanBefore = axis->min().msecsTo(axis->max());
    QWheelEvent wheel(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(trends.Zoomed());
    QVERIFY2(axis->min().msecsTo(axis->max()) < spanBefore * 3 / 4, "the wheel did not zoom in");
    const QDateTime minBefore = axis->min();
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(view->viewport(), centre + QPoint(80, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(80, 0));
    QVERIFY2(axis->min() < minBefore, "dragging right shows earlier times");
    // The cursor reads the time and each series' value at or before it.
    trends.ShowCursorAt(centre);
    QVERIFY2(trends.CursorText().contains(QStringLiteral("Nr. 3 (00000002): Grįžtama temperat.: ")),
             qPrintable(trends.CursorText()));
    QVERIFY(QDateTime::fromString(trends.CursorText().left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(!trends.Zoomed());
    QCOMPARE(axis->min().msecsTo(axis->max()), spanBefore);

    // Saved as PNG, as shown.
    const QString png = dir.filePath(QStringLiteral("trend.png"));
    QString error;
    QVERIFY2(trends.SavePng(png, &error), qPrintable(error));
    const QImage image(png);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() >= 300);
    QVERIFY(!trends.SavePng(dir.filePath(QStringLiteral("no/such/x.png")), &error));

    // A series left open for months keeps a bounded number of points, the newest.
    QList<LoggedReading> months;
    const int many = TrendWindow::MaxPointsPerSeries + 1000;
    months.reserve(many);
    for (int i = 1; i <= many; ++i)
        months.append({777, 0, QStringLiteral("00000000"), kBaseTime + uint32_t(60 * (200 + i)), SomeValues(0, i), 0});
    trends.AddReadings(months);
    QVERIFY(trends.PointCount(0) <= TrendWindow::MaxPointsPerSeries);
    QVERIFY(trends.PointCount(0) >= TrendWindow::MaxPointsPerSeries * 8 / 10);
    QCOMPARE(double(axis->max().toMSecsSinceEpoch()), TrendWindow::TimeX(months.constLast().readTime));

    // A log that vanished: said, and the live series stay.
    trends.SetLogPath(dir.filePath(QStringLiteral("gone.sqlite")));
    QTRY_VERIFY_WITH_TIMEOUT(!trends.HistoryLoading(), 5000);
    QVERIFY(!trends.HistoryProblem().isEmpty());
    QCOMPARE(trends.PointCount(1), 62);
}

void ValuesLogTest::TrendFromGridContextMenuFollowsThePolling()
{
    WindowHarness h;
    TForm1 &form = StartOnValuesPage(h, 3);
    RunCycle(form);
    QVERIFY(!form.LogBar->Keeper().Active());
    // A right click on meter 2's "Srautas 1" cell, and "Tendencijos…" in its menu.
    const int col = 2 + 6, row = 2;
    int x = 0;
    for (int c = 0; c < col; ++c)
        x += form.GridEsamos->ColWidth(c);
    x += form.GridEsamos->ColWidth(col) / 2;
    const QPoint at(x, 40 + 24 + 12);
    int hitCol = -1, hitRow = -1;
    QVERIFY(form.GridEsamos->CellAtPoint(at, &hitCol, &hitRow));
    QCOMPARE(hitCol, col);
    QCOMPARE(hitRow, row);
    bool picked = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            if (action->text() == QStringLiteral("Tendencijos…")) {
                picked = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.GridEsamos->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form.GridEsamos->viewport(), &event);
    QVERIFY(picked);
    TrendWindow *trends = form.LogBar->Trends();
    QVERIFY(trends);
    QVERIFY(trends->isVisible());
    QCOMPARE(trends->SeriesNames(),
             QStringList{TrendWindow::SeriesName(1, SerialText(form.Data().SkaitikliuAdresai[1]), 6)});
    QCOMPARE(trends->PointCount(0), 1);   // what the grid shows now
    QVERIFY(form.LogBar->Keeper().Active());

    // Each cycle that reads the meter anew adds its point; one that does not, none.
    for (int minute = 1; minute <= 3; ++minute) {
        FillBlocks(h.registers, 3, minute);
        RunCycle(form);
        QCOMPARE(trends->PointCount(0), 1 + minute);
    }
    RunCycle(form);
    QCOMPARE(trends->PointCount(0), 4);
    // From the menu button, after a grid menu that was dismissed: the window, nothing added.
    form.LogBar->SetMenuCell({5, 3});
    emit form.BtMeniu->menu()->aboutToShow();
    form.AcTendencijos->trigger();
    QCOMPARE(trends->SeriesCount(), 1);
    // Closed: the cycle's end takes nothing again.
    trends->close();
    QTRY_VERIFY(!form.LogBar->Trends());
    QVERIFY(!form.LogBar->Keeper().Active());
}

// The time axis's labels, as the chart writes them at its ticks, differ from tick to tick: over
// three minutes, thirty seconds, three days, and zoomed in.
void ValuesLogTest::TrendTimeLabelsDifferFromTickToTick_data()
{
    QTest::addColumn<int>("minutes");      // readings...
    QTest::addColumn<int>("stepSeconds");  // ...this many seconds apart
    QTest::newRow("three minutes") << 4 << 60;
    QTest::newRow("thirty seconds") << 4 << 10;
    QTest::newRow("three days") << 73 << 3600;
}

void ValuesLogTest::TrendTimeLabelsDifferFromTickToTick()
{
    QFETCH(int, minutes);
    QFETCH(int, stepSeconds);
    TrendWindow trends;
    trends.AddSeries(777, 0, QStringLiteral("00000000"), 0);
    QList<LoggedReading> cycle;
    for (int i = 0; i < minutes; ++i)
        cycle << LoggedReading{777, 0, QStringLiteral("00000000"), kBaseTime + uint32_t(stepSeconds * i), SomeValues(0, i), 0};
    for (const LoggedReading &r : cycle)
        trends.AddReadings({r});
    trends.ResetZoom();
    auto *axis = qobject_cast<QDateTimeAxis *>(trends.Chart()->axes(Qt::Horizontal).constFirst());
    const auto labels = [axis] {
        QStringList texts;
        const qint64 span = axis->min().msecsTo(axis->max());
        for (int i = 0; i < axis->tickCount(); ++i)
            texts << axis->min().addMSecs(span * i / (axis->tickCount() - 1)).toString(axis->format());
        return texts;
    };
    for (int zoom = 0; zoom < 3; ++zoom) {
        const QStringList texts = labels();
        QVERIFY2(QSet<QString>(texts.begin(), texts.end()).size() == texts.size(), qPrintable(texts.join(QStringLiteral(", "))));
        trends.Chart()->zoomIn();
    }
}

QTEST_MAIN(ValuesLogTest)
#include "values_log_test.moc"
