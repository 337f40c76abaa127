// mv3konfig as a process: a stop signal closes it through the close path (settings saved, the
// operator's comments kept), also while a start-up message box is open; the screenshot mode
// writes its picture and never hangs on a box.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

namespace {

QString Program()
{
    return qEnvironmentVariable("MV3_BIN_DIR") + QStringLiteral("/mv3konfig");
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True once the process has a handler for SIGTERM (read from /proc), so the signal is not
// delivered before the program can act on it.
bool CatchesSigterm(qint64 pid)
{
    const QByteArray status = ReadFile(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (1ULL << (SIGTERM - 1)));
        }
    }
    return false;
}

void StartOffscreen(QProcess &process, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(Program(), arguments);
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
}

} // namespace

class ProgramLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void helpAndVersionNeedNoDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("says");
        QTest::newRow("--version") << "--version" << "mv3konfig " MV3_TEST_VERSION;
        QTest::newRow("--help") << "--help" << "--config <path>";
    }

    void helpAndVersionNeedNoDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QString, says);
        // A platform that needs a display, and no display: a window could not even start.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(Program(), {option});
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(out.contains(says), qPrintable(out));
    }

    // The interface language: --lang, else the system's (LANG here), and a language the program
    // does not have refused before anything starts. --help shows it without a display.
    void languageFromTheOptionOrTheSystem_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("systemLanguage");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");

        const QString english = QStringLiteral("Use the settings file <path> instead of konfig.ini");
        const QString lithuanian = QStringLiteral("Naudoti nustatymų failą <path> vietoj konfig.ini");
        QTest::newRow("Lithuanian system") << QStringList{"--help"} << "lt_LT.UTF-8" << 0 << lithuanian;
        QTest::newRow("German system") << QStringList{"--help"} << "de_DE.UTF-8" << 0 << english;
        QTest::newRow("C locale") << QStringList{"--help"} << "C" << 0 << english;
        QTest::newRow("--lang en on a Lithuanian system") << QStringList{"--lang", "en", "--help"} << "lt_LT.UTF-8"
                                                          << 0 << english;
        QTest::newRow("--lang=lt on an English system") << QStringList{"--lang=lt", "--help"} << "en_US.UTF-8" << 0
                                                        << lithuanian;
        // Qt's own headings and help lines follow too.
        QTest::newRow("--lang lt, Qt's headings") << QStringList{"--lang", "lt", "--help"} << "en_US.UTF-8" << 0
                                                  << "Naudojimas: ";
        QTest::newRow("--lang lt, Qt's options") << QStringList{"--lang", "lt", "--help"} << "en_US.UTF-8" << 0
                                                 << "Parinktys:\n  -h, --help";
        QTest::newRow("Lithuanian system, Qt's help line") << QStringList{"--help"} << "lt_LT.UTF-8" << 0
                                                           << "Rodo komandinės eilutės parinkčių aprašą.";
        QTest::newRow("--lang en, Qt's headings") << QStringList{"--lang", "en", "--help"} << "lt_LT.UTF-8" << 0
                                                  << "Options:\n  -h, --help";
        QTest::newRow("--lang de") << QStringList{"--lang", "de", "--help"} << "lt_LT.UTF-8" << 2
                                   << "mv3konfig: --lang takes en or lt";
        QTest::newRow("--lang de, no --help") << QStringList{"--lang", "de"} << "lt_LT.UTF-8" << 2
                                              << "mv3konfig: --lang takes en or lt";
    }

    void languageFromTheOptionOrTheSystem()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, systemLanguage);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), systemLanguage);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(Program(), arguments);
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(process.readAll());
        QVERIFY2(process.exitCode() == exitCode, qPrintable(out));
        // Where the help wraps its lines depends on the longest option's name: not the point.
        QVERIFY2(out.simplified().contains(says.simplified()), qPrintable(out));
    }

    void stopSignalSavesTheSettings_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("expected");
        // TCP/IP: the window opens without any box.
        QTest::newRow("tcp") << QByteArray("; site 12, boiler room\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=10.0.0.5\n")
                             << QByteArray("; site 12, boiler room\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=10.0.0.5\n"
                                           "[SERIAL]\nCOMM=1\nAdresas=254\n");
        // RTU on a device that does not exist: the stop arrives while "Blogas portas COM1" is open.
        QTest::newRow("box open") << QByteArray("; my port\n[SERIAL]\nCOMM=1\nCOM1=/nonexistent/ttyX\n")
                                  << QByteArray("; my port\n[SERIAL]\nCOMM=1\nCOM1=/nonexistent/ttyX\nAdresas=254\n"
                                                "[MODBUS]\nTIPAS=0\n[Ethernet]\n");
    }

    void stopSignalSavesTheSettings()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("konfig.ini"));
        WriteFile(path, config);

        QProcess process;
        StartOffscreen(process, {QStringLiteral("--config"), path});
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(process.processId()), 15000);
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(ReadFile(path).startsWith(expected), ReadFile(path).constData());
    }

    // What an operator's disk can hold in the settings file's place. The program starts (with a
    // box saying what it could not use), and a stop signal ends it: an unsaved file is reported
    // on standard error, never in a box that would keep the program alive.
    void stopSignalEndsTheProgramWhateverTheSettingsPath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("stderrSays");

        QTest::newRow("directory") << "directory" << QByteArray("Nepavyko \xc4\xafra\xc5\xa1yti nustatym\xc5\xb3");
        QTest::newRow("FIFO") << "fifo" << QByteArray("Nepavyko \xc4\xafra\xc5\xa1yti nustatym\xc5\xb3");
        QTest::newRow("NUL in a device name") << "nul" << QByteArray();
    }

    void stopSignalEndsTheProgramWhateverTheSettingsPath()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, stderrSays);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("konfig.ini"));
        QByteArray nul;
        if (kind == "directory") {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("konfig.ini")));
        } else if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else {
            nul = ReadFile(qEnvironmentVariable("MV3_FIXTURES") + QStringLiteral("/settings/nul_in_device.ini"));
            QVERIFY(nul.contains('\0'));
            WriteFile(path, nul);
        }

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // The words checked below are the Lithuanian ones, whatever the machine's language.
        process.start(Program(), {QStringLiteral("--config"), path, QStringLiteral("--lang"), QStringLiteral("lt")});
        QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(process.processId()), 15000);
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(errors.contains(stderrSays), errors.constData());

        const QFileInfo after(path);
        if (kind == "directory")
            QVERIFY(after.isDir());
        else if (kind == "fifo")
            QVERIFY(!after.isFile() && after.exists());
        else
            QVERIFY(ReadFile(path).startsWith(nul.left(nul.indexOf("Adresas"))));
    }

    void screenshotNeverHangsOnABox()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("konfig.ini"));
        const QString png = dir.filePath(QStringLiteral("shot.png"));
        const QByteArray config("[SERIAL]\nCOMM=2\nCOM2=/nonexistent/ttyY\n");
        WriteFile(path, config);

        QProcess process;
        StartOffscreen(process, {QStringLiteral("--config"), path, QStringLiteral("--screenshot"), png});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QImage image(png);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 600 && image.height() > 400);
        // A screenshot is not an operator's session: the settings file is left alone.
        QCOMPARE(ReadFile(path), config);
    }
};

QTEST_GUILESS_MAIN(ProgramLifecycleTest)
#include "program_lifecycle_test.moc"
