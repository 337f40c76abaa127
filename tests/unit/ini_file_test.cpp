/*
 * Loads hand-edited settings files, looks up sections and keys regardless of case, and writes
 * edits back while changing only the bytes those edits touch. Most tests feed text through
 * SetBytes or Load, edit with WriteString or WriteInteger, then compare Bytes() or the saved file
 * byte for byte with the expected text. Fixture files come from the directory named by
 * MV3_FIXTURES. Other tests cover ParseIniInteger, refusal of paths that are not small regular
 * files, saves that leave nothing behind when they fail, and UTF-16 files kept in their encoding
 * on save.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "core/ini_file.h"
#include "unit/support/file_bytes.h"

namespace {

// value_or puts this marker in place of an absent value, so a row can tell a missing key from an
// empty value.
const QString Missing = QStringLiteral("<missing>");

QString ValueOrMissing(const IniFile &ini, const QString &section, const QString &key)
{
    return ini.Value(section, key).value_or(Missing);
}

QString Fixture(const QString &name)
{
    // If MV3_FIXTURES is unset, the path starts at /settings.
    return qEnvironmentVariable("MV3_FIXTURES") + QStringLiteral("/settings/") + name;
}

// `text` as a file in `encoding` ("utf-16le", "utf-16be"), with a byte order mark or without.
QByteArray Encoded(const QByteArray &text, const QString &encoding, bool byteOrderMark)
{
    // Any encoding other than "utf-16be" gives little-endian output.
    const bool bigEndian = encoding == QStringLiteral("utf-16be");
    QByteArray out;
    // Writes one UTF-16 unit in the chosen byte order: 0xFEFF becomes FE FF big-endian and FF FE
    // little-endian.
    const auto put = [&](char16_t unit) {
        out.append(char(bigEndian ? unit >> 8 : unit & 0xFF));
        out.append(char(bigEndian ? unit & 0xFF : unit >> 8));
    };
    if (byteOrderMark)
        put(0xFEFF);
    // Iterating a QString yields UTF-16 units. A character outside the BMP therefore comes out as
    // two surrogate units, each written by put.
    for (const QChar c : QString::fromUtf8(text))
        put(c.unicode());
    return out;
}

} // namespace

// The slots are declared here and defined below in pairs: a _data function builds the rows, and
// the slot of the same name runs once per row.
class IniFileTest : public QObject {
    Q_OBJECT

private slots:
    void readsHandEditedFile_data();
    void readsHandEditedFile();
    void writesHandEditedFileByteForByte();
    void firstSectionAndFirstKeyWin();
    void placesEditsAndNewLines_data();
    void placesEditsAndNewLines();
    void readsInlineComments_data();
    void readsInlineComments();
    void parsesIntegers_data();
    void parsesIntegers();
    void missingFileLoadsEmpty();
    void refusesWhatIsNotASmallRegularFile_data();
    void refusesWhatIsNotASmallRegularFile();
    void failedSaveLeavesNothingBehind();
    void keepsUtf16FilesInTheirEncoding_data();
    void keepsUtf16FilesInTheirEncoding();
    void refusesTextItCannotWriteBack_data();
    void refusesTextItCannotWriteBack();
};

void IniFileTest::readsHandEditedFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // "SERIAL", "Serial" and "serial" all find the same section, so section and key names match
    // regardless of case.
    QTest::newRow("indented, padded") << "SERIAL" << "adresas" << "17";
    QTest::newRow("commented-out key ignored") << "Serial" << "COMM" << "2";
    QTest::newRow("UTF-8 value") << "serial" << "Pastaba" << QString::fromUtf8("ąčę palikti");
    QTest::newRow("unknown section") << "VARTOTOJO" << "raktas" << QString::fromUtf8("reikšmė");
    QTest::newRow("tabs around =, first key wins") << "modbus" << "tipas" << "0";
    QTest::newRow("last line without ending") << "Ethernet" << "IP" << "10.0.0.7";
    // A line starting with ';' never becomes a key, even when asked for by its full text.
    QTest::newRow("comment is not a key") << "serial" << "; komentaras" << Missing;
    QTest::newRow("key of another section") << "MODBUS" << "COMM" << Missing;
    QTest::newRow("missing section") << "Papildoma" << "Pavadinimas" << Missing;
}

void IniFileTest::readsHandEditedFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    IniFile ini;
    // Each row loads the fixture afresh, so rows do not depend on one another.
    QVERIFY2(ini.Load(Fixture(QStringLiteral("hand_edited.ini"))), qPrintable(ini.errorString()));
    QCOMPARE(ValueOrMissing(ini, section, key), expected);
}

// Changed values only, in place; a missing key after its section's last key line (also when that
// line is the file's unterminated last line); a missing section at the end; CRLF for new lines.
void IniFileTest::writesHandEditedFileByteForByte()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    // The fixture is copied so that Save changes the copy and never the fixture itself.
    QVERIFY(QFile::copy(Fixture(QStringLiteral("hand_edited.ini")), path));

    IniFile ini;
    QVERIFY2(ini.Load(path), qPrintable(ini.errorString()));
    // These writes mix keys that exist (given in casings other than the file's), keys the file
    // lacks, and a section it lacks. All of them are applied by a single Save.
    ini.WriteInteger(QStringLiteral("SERIAL"), QStringLiteral("COMM"), 4);
    ini.WriteInteger(QStringLiteral("SERIAL"), QStringLiteral("Adresas"), 300);
    ini.WriteInteger(QStringLiteral("SERIAL"), QStringLiteral("Greitis"), 19200);
    ini.WriteInteger(QStringLiteral("MODBUS"), QStringLiteral("TIPAS"), 1);
    ini.WriteString(QStringLiteral("Ethernet"), QStringLiteral("IP"), QStringLiteral("192.168.1.20"));
    ini.WriteString(QStringLiteral("Papildoma"), QStringLiteral("Pavadinimas"), QString::fromUtf8("Šiluma"));
    ini.WriteInteger(QStringLiteral("Ethernet"), QStringLiteral("Portas"), 1502);
    QVERIFY2(ini.Save(path), qPrintable(ini.errorString()));

    QCOMPARE(ReadAll(path), ReadAll(Fixture(QStringLiteral("hand_edited_expected.ini"))));
    // konfig.ini is the only file left in the directory, so Save leaves no temporary or spare file
    // behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("konfig.ini")});
}

void IniFileTest::firstSectionAndFirstKeyWin()
{
    IniFile ini;
    // [a] repeats [A], and K repeats k, all under different casing.
    ini.SetBytes("[A]\nk=1\nK=2\n[b]\nk=5\n[a]\nk=3\nx=9\n");
    // The first [A] and its first k win: 1, not K=2 or [a]'s k=3.
    QCOMPARE(ValueOrMissing(ini, "a", "K"), QStringLiteral("1"));
    QCOMPARE(ValueOrMissing(ini, "A", "x"), Missing);   // only in the repeated section

    ini.WriteString("a", "k", "7");
    // x is appended to the first [A], after its last key line K=2, not to the repeated section.
    // The repeated section's k=3 and x=9 stay as they were.
    ini.WriteString("A", "x", "8");
    QCOMPARE(ini.Bytes(), QByteArray("[A]\nk=7\nK=2\nx=8\n[b]\nk=5\n[a]\nk=3\nx=9\n"));
}

void IniFileTest::placesEditsAndNewLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // PlatformEnding is used only where the file has no line ending to copy.
    const QByteArray eol = PlatformEnding();
    // In an empty file, both the new header and the new key take the platform ending.
    QTest::newRow("empty file") << QByteArray() << "S" << "k" << "1" << "[S]" + eol + "k=1" + eol;
    QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << "S" << "k" << "1"
                              << "\xEF\xBB\xBF[S]" + eol + "k=1" + eol;
    QTest::newRow("empty value, no spaces") << QByteArray("[S]\nk=\n") << "S" << "k" << "5"
                                            << QByteArray("[S]\nk=5\n");
    // The blanks between '=' and the empty value are kept, and the value goes after them.
    QTest::newRow("empty value, blanks kept") << QByteArray("[S]\r\nk =  \r\n") << "S" << "k" << "5"
                                              << QByteArray("[S]\r\nk =  5\r\n");
    QTest::newRow("longer value, trailing tab kept") << QByteArray("[S]\nk=1\t\n") << "S" << "k" << "12345"
                                                     << QByteArray("[S]\nk=12345\t\n");
    // The CR and the LF each become a space, so one value stays on one line.
    QTest::newRow("line break in value flattened") << QByteArray("[S]\nk=1\n") << "S" << "k" << "a\r\nb"
                                                   << QByteArray("[S]\nk=a  b\n");
    // "s" finds [S]. The unterminated header gets an ending before the new key is added.
    QTest::newRow("section without keys, header unterminated")
        << QByteArray("[S]") << "s" << "k" << "1" << QByteArray("[S]" + eol + "k=1" + eol);
    // The new key goes straight after the section's last key line, ahead of the blank line and the
    // comment.
    QTest::newRow("new key before blank line and comment")
        << QByteArray("[S]\na=1\n\n; next\n[T]\n") << "S" << "b" << "2"
        << QByteArray("[S]\na=1\nb=2\n\n; next\n[T]\n");
    // Two LF endings against one CRLF make LF the ending for new lines. The unterminated last line
    // gets one before [T].
    QTest::newRow("new section after unterminated line, dominant LF")
        << QByteArray("[S]\r\na=1\nb=2\nc=3") << "T" << "k" << "1"
        << QByteArray("[S]\r\na=1\nb=2\nc=3\n[T]\nk=1\n");
    // Two CRLF against one LF make CRLF the ending for new lines. The existing LF line is not
    // touched.
    QTest::newRow("dominant CRLF") << QByteArray("[S]\r\na=1\r\nb=2\n") << "T" << "k" << "1"
                                   << QByteArray("[S]\r\na=1\r\nb=2\n[T]\r\nk=1\r\n");
    // An empty section name reaches keys that come before any header.
    QTest::newRow("keys before any section") << QByteArray("; top\nk=1\n[S]\n") << "" << "k" << "2"
                                             << QByteArray("; top\nk=2\n[S]\n");
    QTest::newRow("inline comment kept") << QByteArray("[S]\nIP=192.168.0.100  ; the converter\n") << "S" << "IP"
                                         << "10.0.0.7" << QByteArray("[S]\nIP=10.0.0.7  ; the converter\n");
    QTest::newRow("inline comment after a tab, CRLF") << QByteArray("[S]\r\nk=1\t;x\r\n") << "S" << "k" << "22"
                                                      << QByteArray("[S]\r\nk=22\t;x\r\n");
    // "k= ; later" becomes "k= 3 ; later": the value goes after the blank that follows '=', and
    // the blank before ';' is kept.
    QTest::newRow("empty value before a comment") << QByteArray("[S]\nk= ; later\n") << "S" << "k" << "3"
                                                  << QByteArray("[S]\nk= 3 ; later\n");
}

void IniFileTest::placesEditsAndNewLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    IniFile ini;
    ini.SetBytes(before);
    ini.WriteString(section, key, value);
    // Each row checks a single write on text in memory. No file is involved.
    QCOMPARE(ini.Bytes(), after);
}

void IniFileTest::readsInlineComments_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("value");

    // Blanks before a ';' that starts a comment are not part of the value.
    QTest::newRow("after blanks") << QByteArray("k=192.168.0.100  ; the converter's address") << "192.168.0.100";
    QTest::newRow("after a tab") << QByteArray("k=5\t;x") << "5";
    // The value is empty, not missing: the "<missing>" default is not returned.
    QTest::newRow("only a comment") << QByteArray("k=   ; nothing yet") << "";
    // A ';' starts a comment only after a blank or a tab. Here the first ';' has none before it,
    // and the second ends the value.
    QTest::newRow("no blank before: part of the value") << QByteArray("k=a;b ;c") << "a;b";
    QTest::newRow("right after =") << QByteArray("k=;x") << ";x";
    // Only ';' starts an inline comment.
    QTest::newRow("hash is not a comment here") << QByteArray("k=1 # 2") << "1 # 2";
}

void IniFileTest::readsInlineComments()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, value);

    IniFile ini;
    // Each line is wrapped in [S] with CRLF endings, so the CR must not end up in the value.
    ini.SetBytes("[S]\r\n" + line + "\r\n");
    QCOMPARE(ini.ReadString("S", "k", "<missing>"), value);
}

void IniFileTest::parsesIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    // Blanks around the number, a sign on decimal numbers, leading zeros, and hex after '$' or 0x
    // (either case of x) are accepted. The range is that of a 32-bit signed int.
    QTest::newRow("decimal") << "42" << true << 42;
    QTest::newRow("blanks and sign") << " \t-17 " << true << -17;
    QTest::newRow("plus sign") << "+5" << true << 5;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("dollar hex") << "$1f" << true << 31;
    QTest::newRow("0x hex") << "0X7FFFFFFF" << true << 2147483647;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    // Written as -2147483647 - 1 because 2147483648 does not fit in an int, so negating that
    // literal would not give an int.
    QTest::newRow("min") << "-2147483648" << true << (-2147483647 - 1);
    QTest::newRow("above max") << "2147483648" << false << 0;
    QTest::newRow("below min") << "-2147483649" << false << 0;
    // Hex above the int maximum is refused, not wrapped to a negative number.
    QTest::newRow("hex above max") << "$80000000" << false << 0;
    QTest::newRow("huge") << "99999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("prefix only") << "0x" << false << 0;
    // A sign is accepted only on decimal numbers.
    QTest::newRow("signed hex") << "-$10" << false << 0;
    QTest::newRow("hex digit in decimal") << "12a" << false << 0;
    QTest::newRow("inner blank") << "1 2" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    // Only ASCII digits count.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("٣") << false << 0;
}

void IniFileTest::parsesIntegers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    // The parser and ReadInteger must agree on every row.
    const std::optional<int> parsed = ParseIniInteger(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);

    IniFile ini;
    ini.SetBytes("[S]\nk=" + text.toUtf8() + "\n");
    // Invalid text falls back to the default, just as a missing key does. The lookup ignores case
    // here too.
    QCOMPARE(ini.ReadInteger("s", "K", -99), valid ? value : -99);
    QCOMPARE(ini.ReadInteger("s", "other", -99), -99);
}

void IniFileTest::missingFileLoadsEmpty()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IniFile ini;
    ini.SetBytes("[S]\nk=1\n");
    // Loading a path that does not exist succeeds. It also drops the text set before, so that text
    // cannot be saved to the new path.
    QVERIFY(ini.Load(dir.filePath(QStringLiteral("nera.ini"))));
    QVERIFY(ini.Bytes().isEmpty());
    QCOMPARE(ini.ReadString("S", "k", "d"), QStringLiteral("d"));

    // A directory exists but cannot be read as a file.
    QVERIFY(!ini.Load(dir.path()));
    QVERIFY(!ini.errorString().isEmpty());
}

void IniFileTest::refusesWhatIsNotASmallRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << "directory";
#ifdef Q_OS_UNIX
    // Opening a FIFO waits for a writer; /dev/zero reads without end.
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("/dev/zero") << "/dev/zero";
#endif
    QTest::newRow("over 1 MB") << "big";
}

void IniFileTest::refusesWhatIsNotASmallRegularFile()
{
    QFETCH(QString, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("konfig.ini"));
    // The header plus MaxBytes semicolons make a file longer than MaxBytes by the header's length.
    // The data is built for every row, but only "big" writes it.
    const QByteArray big = "[SERIAL]\nCOMM=2\n" + QByteArray(IniFile::MaxBytes, ';');
    if (kind == "directory") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("konfig.ini")));
    } else if (kind == "fifo") {
#ifdef Q_OS_UNIX
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
#endif
    } else if (kind == "big") {
        QVERIFY(WriteAll(path, big));
    } else {
        // Any other kind names an existing path to use as it is, such as /dev/zero.
        path = kind;
    }

    IniFile ini;
    // Setting text first shows that a failed Load also drops what was loaded before.
    ini.SetBytes("[S]\nk=1\n");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!ini.Load(path));
    // Load must return within 2 s, so it cannot block on opening the FIFO or read /dev/zero to its
    // end.
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(ini.Bytes().isEmpty());
    // The error names the path with the platform's native separators.
    QVERIFY2(ini.errorString().contains(QDir::toNativeSeparators(path)), qPrintable(ini.errorString()));

    // The big file is a regular file, so only the other kinds go on to the save check.
    if (kind == "big")
        return;
    // Nor is it replaced by a settings file.
    ini.WriteInteger("SERIAL", "COMM", 1);
    // Save does not replace a directory, FIFO or device with a settings file. Afterwards the path
    // is still not a regular file.
    QVERIFY(!ini.Save(path));
    QVERIFY(!QFileInfo(path).isFile());
}

// Permission bits do not stop root, so the target's parent is made a regular file instead.
void IniFileTest::failedSaveLeavesNothingBehind()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString blocker = dir.filePath(QStringLiteral("not_a_directory"));
    QVERIFY(WriteAll(blocker, "keep"));
    // The target's parent is a regular file, so no directory can be made on the way to it.
    const QString path = blocker + QStringLiteral("/konfig.ini");

    IniFile ini;
    // No Load is done: the text exists only from this write.
    ini.WriteInteger("SERIAL", "COMM", 1);
    QVERIFY(!ini.Save(path));
    QVERIFY(ini.errorString().contains(QStringLiteral("konfig.ini")));
    // Hidden entries are listed too, so even a hidden temporary file left by Save would show up.
    // The blocker's contents must also be unchanged.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("not_a_directory")});
    QCOMPARE(ReadAll(blocker), QByteArray("keep"));
}

// Windows Notepad saves "Unicode" as UTF-16 with a byte order mark: read as text and written
// back in the same encoding, every byte outside the changed lines as it was.
void IniFileTest::keepsUtf16FilesInTheirEncoding_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("byteOrderMark");
    QTest::newRow("UTF-16 LE with BOM (Notepad's Unicode)") << "utf-16le" << true;
    QTest::newRow("UTF-16 BE with BOM") << "utf-16be" << true;
    QTest::newRow("UTF-16 LE without BOM") << "utf-16le" << false;
    QTest::newRow("UTF-16 BE without BOM") << "utf-16be" << false;
}

void IniFileTest::keepsUtf16FilesInTheirEncoding()
{
    QFETCH(QString, encoding);
    QFETCH(bool, byteOrderMark);
    // Letters outside Latin-1 and one outside the BMP (a surrogate pair) in comments.
    const QByteArray before = "[SERIAL]\r\n; katilinė, šilumos mazgas \xF0\x9F\x94\xA5\r\nCOMM=3   ; trečias\r\n"
                              "[Ethernet]\r\nIP=10.0.0.1\r\n";
    // COMM is changed in place, and the blanks and comment after it are kept. [MODBUS] is added at
    // the end with CRLF, the file's ending.
    const QByteArray after = "[SERIAL]\r\n; katilinė, šilumos mazgas \xF0\x9F\x94\xA5\r\nCOMM=2   ; trečias\r\n"
                             "[Ethernet]\r\nIP=10.0.0.1\r\n[MODBUS]\r\nTIPAS=1\r\n";
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QVERIFY(WriteAll(path, Encoded(before, encoding, byteOrderMark)));

    IniFile ini;
    QVERIFY2(ini.Load(path), qPrintable(ini.errorString()));
    QCOMPARE(ValueOrMissing(ini, "serial", "comm"), QStringLiteral("3"));
    QCOMPARE(ValueOrMissing(ini, "Ethernet", "IP"), QStringLiteral("10.0.0.1"));
    // Bytes() holds the text as UTF-8 whatever the file's encoding, and edits work on that text.
    QCOMPARE(ini.Bytes(), before);
    // The encoding found at load time decides how Save writes the file.
    QVERIFY(ini.Encoding() != IniEncoding::Utf8);
    QVERIFY(ini.Save(path));
    // A save with no edits writes back exactly the bytes read, with or without the byte order mark
    // as the file had it.
    QCOMPARE(ReadAll(path), Encoded(before, encoding, byteOrderMark));

    ini.WriteInteger("SERIAL", "COMM", 2);
    ini.WriteInteger("MODBUS", "TIPAS", 1);
    QVERIFY2(ini.Save(path), qPrintable(ini.errorString()));
    QCOMPARE(ReadAll(path), Encoded(after, encoding, byteOrderMark));

    // UTF-8 with its byte order mark stays UTF-8.
    QVERIFY(WriteAll(path, "\xEF\xBB\xBF" + before));
    // Loading again on the same object replaces the recorded UTF-16 encoding with UTF-8.
    QVERIFY(ini.Load(path));
    QCOMPARE(ini.Encoding(), IniEncoding::Utf8);
    ini.WriteInteger("SERIAL", "COMM", 2);
    ini.WriteInteger("MODBUS", "TIPAS", 1);
    QVERIFY(ini.Save(path));
    QCOMPARE(ReadAll(path), "\xEF\xBB\xBF" + after);
}

// Text that would not come back as it was is not taken at all, and so never written over.
void IniFileTest::refusesTextItCannotWriteBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("says");
    // ok is a valid little-endian file with a byte order mark. Each row appends bytes that break
    // it.
    const QByteArray ok = Encoded("[SERIAL]\r\nCOMM=2\r\n", QStringLiteral("utf-16le"), true);
    // An odd byte count cannot be whole UTF-16 units.
    QTest::newRow("odd byte count") << ok + 'x' << "UTF-16";
    // Read little-endian, these two bytes form a high surrogate with no low surrogate after it.
    QTest::newRow("lone high surrogate") << ok + QByteArray("\x3D\xD8", 2) << "UTF-16";
    QTest::newRow("lone low surrogate") << Encoded("[S]", QStringLiteral("utf-16be"), true) + QByteArray("\xDC\x00", 2)
                                        << "UTF-16";
    // The UTF-32 little-endian mark begins with the same FF FE bytes as the UTF-16 little-endian
    // mark. It is expected to be reported as UTF-32, not read as UTF-16.
    QTest::newRow("UTF-32 LE") << QByteArray("\xFF\xFE\0\0[\0\0\0", 8) << "UTF-32";
    QTest::newRow("UTF-32 BE") << QByteArray("\0\0\xFE\xFF\0\0\0[", 8) << "UTF-32";
}

void IniFileTest::refusesTextItCannotWriteBack()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, says);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QVERIFY(WriteAll(path, file));
    IniFile ini;
    // The error must name both the path and the encoding it objects to, and nothing is kept from
    // the file.
    QVERIFY(!ini.Load(path));
    QVERIFY2(ini.errorString().contains(QDir::toNativeSeparators(path)) && ini.errorString().contains(says),
             qPrintable(ini.errorString()));
    QVERIFY(ini.Bytes().isEmpty());
    // SetFileBytes refuses the same bytes given in memory, so the check does not depend on reading
    // from disk.
    QVERIFY(!ini.SetFileBytes(file));
    QVERIFY(!ini.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(IniFileTest)
#include "ini_file_test.moc"
