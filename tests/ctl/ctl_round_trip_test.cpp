// Whatever mv3ctl read or backup writes, apply takes back: a converter holding every field at the
// edges of what it may hold is read (and backed up), the file applied to a second converter over
// RTU (so that the address is written too), and the second converter read again holds the same.

#include "core/converter_profile.h"
#include "core/converter_registers.h"
#include "sim/support/sim_process.h"
#include "ctl_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The register values a converter holds at power-up, as mv3sim --register takes them.
using Registers = QList<QPair<int, int>>;

QStringList RegisterArguments(const Registers &registers)
{
    QStringList arguments;
    for (const auto &[reg, value] : registers)
        arguments << QStringLiteral("--register") << QStringLiteral("%1=%2").arg(reg).arg(value);
    return arguments;
}

// A list of `count` meters in `layout`: the indexes run through `indexes` (register values), the
// addresses alternate all zeros and all ones with a few in between.
Registers MeterList(const MeterListLayout &layout, int count, const QList<int> &indexes)
{
    Registers r{{layout.count, count}};
    for (int i = 0; i < count; ++i) {
        const int pattern = i % 3 == 0 ? 0x0000 : i % 3 == 1 ? 0xFFFF : 0x1200 + i;
        for (int k = 0; k < RegistersPerAddress; ++k)
            r << QPair<int, int>(layout.addresses + RegistersPerAddress * i + k, k == 3 && i % 3 == 2 ? 0xA5A5 : pattern);
        r << QPair<int, int>(layout.indexes + i, indexes.value(i % indexes.size()));
    }
    return r;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The profile without the moment it was saved.
QString Comparable(const QByteArray &json)
{
    ProfileRead read = ProfileFromJson(json);
    if (!read.profile)
        return QStringLiteral("not a profile: ") + read.error;
    read.profile->savedAt.clear();
    return QString::fromUtf8(ProfileToJson(*read.profile));
}

CtlRun Ctl(const QStringList &arguments)
{
    return RunCtlProcess(QStringList{QStringLiteral("--lang"), QStringLiteral("lt")} + arguments, 120000);
}

} // namespace

class CtlRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void readApplyReadAgain_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<Registers>("registers");
        QTest::addColumn<QStringList>("inFile");   // texts the saved file holds

        const Registers lowest{{RegFloatIsdestymas, 0}, {RegAdresas, 1}, {RegApklausosPeriodas, 1},
                               {RegApklausuPauze, 1},   {RegGreitis, 0}, {RegParitetas, 1},
                               {RegPerleidimoPeriodas, 0}};
        QTest::newRow("later layout, lowest, empty list")
            << "2.05" << lowest + MeterList(SecondMeterListLayout, 0, {0}) << QStringList{"\"ODD\"", "\"skaitikliai\": []"};
        // Indexes as their registers may hold them, also where no slot is: 250 and more, and the
        // register's top half (shown as negative).
        const Registers highest{{RegFloatIsdestymas, 3}, {RegAdresas, 255}, {RegApklausosPeriodas, 28800},
                                {RegApklausuPauze, 20},  {RegGreitis, 5},   {RegParitetas, 3},
                                {RegPerleidimoPeriodas, 30000}};
        QTest::newRow("later layout, highest, full list")
            << "2.05"
            << highest + MeterList(SecondMeterListLayout, 250, {0, 249, 250, 251, 300, 32767, 32768, 65535, 7})
            << QStringList{"\"EVEN\"", "\"indeksas\": 250,", "\"indeksas\": -1,", "\"indeksas\": -32768,",
                           "\"gamintojas_ir_tipas\": \"FFFFFFFF\""};
        // Parity code 2, which the converter takes for none: saved as the window saves it.
        Registers two = highest;
        two[5].second = 2;
        QTest::newRow("parity code 2") << "2.05" << two + MeterList(SecondMeterListLayout, 3, {2, 1, 0})
                                       << QStringList{"\"NONE\""};
        // The earlier layout (100 slots; no float layout below 1.50).
        QTest::newRow("earlier layout, full list")
            << "1.40"
            << Registers{{RegAdresas, 254}, {RegApklausosPeriodas, 3600}, {RegApklausuPauze, 2}, {RegGreitis, 3},
                         {RegParitetas, 0}, {RegPerleidimoPeriodas, 1}}
                   + MeterList(FirstMeterListLayout, 100, {99, 100, 249, 250, 65535, 0})
            << QStringList{"\"indeksas\": 99,", "\"indeksas\": 100,"};
    }

    void readApplyReadAgain()
    {
        QFETCH(QString, firmware);
        QFETCH(Registers, registers);
        QFETCH(QStringList, inFile);
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("konfig.ini"));
        {
            QFile f(config);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[SERIAL]\nAdresas=1\n");
        }
        const QStringList firmwareArgs{QStringLiteral("--firmware"), firmware};

        // The source over TCP, answering whatever unit id register 500 names.
        SimProcess source;
        QVERIFY(source.Start(QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--any-unit")}
                             + firmwareArgs + RegisterArguments(registers)));
        const QStringList sourceLink{QStringLiteral("--config"), config, QStringLiteral("--tcp"),
                                     QStringLiteral("127.0.0.1:%1").arg(source.TcpPort())};
        const QString readPath = dir.filePath(QStringLiteral("read.json"));
        const CtlRun read = Ctl(QStringList{QStringLiteral("read"), QStringLiteral("--out"), readPath} + sourceLink);
        QVERIFY2(read.code == 0, qPrintable(read.err));
        const QByteArray saved = ReadFile(readPath);
        for (const QString &text : inFile)
            QVERIFY2(saved.contains(text.toUtf8()), qPrintable(text + QStringLiteral(" not in\n") + QString::fromUtf8(saved)));

        // The backup of the same converter holds the same.
        const QString store = dir.filePath(QStringLiteral("store"));
        const CtlRun backup = Ctl(QStringList{QStringLiteral("backup"), QStringLiteral("--store"), store} + sourceLink);
        QVERIFY2(backup.code == 0, qPrintable(backup.err));
        const QStringList folders = QDir(store).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        const QDir folder(QDir(store).filePath(folders.first()));
        const QStringList backups = folder.entryList({QStringLiteral("*.json")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        const QString backupPath = folder.filePath(backups.first());
        QCOMPARE(Comparable(ReadFile(backupPath)), Comparable(saved));

        // The second converter on a serial line: its own start values, the same firmware.
        QTemporaryDir lineDir;
        PtyPair line;
        QString error;
        QVERIFY2(line.Start(lineDir.path(), &error), qPrintable(error));
        SimProcess target;
        QVERIFY(target.Start(QStringList{QStringLiteral("--serial"), line.SimEnd(), QStringLiteral("--answer-at-once"),
                                         QStringLiteral("--meters"), QStringLiteral("4")}
                             + firmwareArgs));
        const QStringList targetLink{QStringLiteral("--config"), config, QStringLiteral("--serial"), line.ClientEnd()};
        // The edge list repeats its indexes on purpose: the converter holds such lists.
        const CtlRun apply = Ctl(QStringList{QStringLiteral("apply"), QStringLiteral("--allow-shared-indexes"), backupPath}
                                 + targetLink);
        QVERIFY2(apply.code == 0, qPrintable(apply.out + apply.err));
        const QString againPath = dir.filePath(QStringLiteral("again.json"));
        const CtlRun again = Ctl(QStringList{QStringLiteral("read"), QStringLiteral("--out"), againPath} + targetLink);
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(Comparable(ReadFile(againPath)), Comparable(saved));
        // And the file read from the converter, too.
        const CtlRun dry = Ctl(QStringList{QStringLiteral("apply"), QStringLiteral("--dry-run"),
                                                 QStringLiteral("--allow-shared-indexes"), readPath} + targetLink);
        QVERIFY2(dry.code == 0, qPrintable(dry.out + dry.err));
    }
};

QTEST_GUILESS_MAIN(CtlRoundTripTest)
#include "ctl_round_trip_test.moc"
