/*
 * Edits a settings file in place as bytes, so that everything a write does not touch stays byte
 * for byte: comments, blank lines, order, case and line endings. Loading converts UTF-16 to UTF-8
 * held in bytes_, and remembers the encoding and byte order mark so that FileBytes can convert
 * back on save; UTF-32 and broken UTF-16 are refused. Lines splits bytes_ into IniLine offsets on
 * demand and caches them until split_ is cleared. Find locates a section and a key in those lines;
 * Value reads through it, and WriteString either replaces a value or inserts a line. Section and
 * key names match case-insensitively, in ASCII only.
 */
#include "core/ini_file.h"

#include "core/file_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// '\r' counts as a blank so that a stray carriage return never ends up inside a name or value.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII folding only: a Latin-1 or locale-aware fold would mangle the bytes of UTF-8 names.
bool SameName(const QByteArray &bytes, qsizetype begin, qsizetype end, const QByteArray &name)
{
    if (end - begin != name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (AsciiLower(bytes[begin + i]) != AsciiLower(name[i]))
            return false;
    }
    return true;
}

using Line = IniLine;

// Fills one line's name and value offsets from its bytes between begin and contentEnd. A blank
// line, a comment or a line with no '=' keeps its default kind, and Find ignores it. A header with
// no ']' takes the rest of the line as its name.
void Classify(const QByteArray &bytes, Line &line)
{
    qsizetype first = line.begin;
    while (first < line.contentEnd && IsBlank(bytes[first]))
        ++first;
    if (first == line.contentEnd)
        return;
    const char lead = bytes[first];
    if (lead == ';' || lead == '#')
        return;
    if (lead == '[') {
        line.kind = Line::Section;
        line.nameBegin = first + 1;
        line.nameEnd = line.nameBegin;
        while (line.nameEnd < line.contentEnd && bytes[line.nameEnd] != ']')
            ++line.nameEnd;
    } else {
        qsizetype equals = first;
        while (equals < line.contentEnd && bytes[equals] != '=')
            ++equals;
        if (equals == line.contentEnd)
            return;
        line.kind = Line::Key;
        line.nameBegin = first;
        line.nameEnd = equals;
        line.valueBegin = equals + 1;
        while (line.valueBegin < line.contentEnd && IsBlank(bytes[line.valueBegin]))
            ++line.valueBegin;
        // A ';' after a blank starts a comment ("IP=10.0.0.7   ; boiler room"); one right after
        // the '=' or inside a word is part of the value.
        line.valueEnd = line.contentEnd;
        for (qsizetype i = line.valueBegin; i < line.contentEnd; ++i) {
            if (bytes[i] == ';' && IsBlank(bytes[i - 1])) {
                line.valueEnd = i;
                break;
            }
        }
        while (line.valueEnd > line.valueBegin && IsBlank(bytes[line.valueEnd - 1]))
            --line.valueEnd;
    }
    // Headers and keys share this trimming: "[ Main ]" names Main, and " Port = 5" names Port.
    while (line.nameBegin < line.nameEnd && IsBlank(bytes[line.nameBegin]))
        ++line.nameBegin;
    while (line.nameEnd > line.nameBegin && IsBlank(bytes[line.nameEnd - 1]))
        --line.nameEnd;
}

// UTF-16 code units of `bytes` from `begin`, as text; empty when they are no valid UTF-16 (an odd
// byte count, a surrogate without its pair), which could not be written back as it was.
std::optional<QString> DecodeUtf16(const QByteArray &bytes, qsizetype begin, bool bigEndian)
{
    // An odd byte count is refused before the loop, so bytes[i + 1] always exists.
    if ((bytes.size() - begin) % 2 != 0)
        return std::nullopt;
    QString text;
    text.reserve((bytes.size() - begin) / 2);
    bool highPending = false;
    for (qsizetype i = begin; i < bytes.size(); i += 2) {
        const auto first = static_cast<uint8_t>(bytes[i]);
        const auto second = static_cast<uint8_t>(bytes[i + 1]);
        const auto unit = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A low surrogate must follow a high one, and may appear only then. A high unit followed
        // by anything else fails, and so does a low unit with no high one before it.
        if (highPending != low)
            return std::nullopt;
        highPending = high;
        text.append(QChar(unit));
    }
    // A text ending on an unpaired high surrogate fails too.
    if (highPending)
        return std::nullopt;
    return text;
}

// Which encoding the file's first bytes tell, without a byte order mark too: a settings file
// begins with printable ASCII ('[', a letter, ';', a line break), so "X\0Y\0" is little-endian
// UTF-16 and "\0X\0Y" big-endian. No UTF-8 text starts so, and none that the writes make from
// one that did not (they never add before the first line).
IniEncoding SniffEncoding(const QByteArray &bytes, bool *byteOrderMark)
{
    *byteOrderMark = false;
    // Fewer than two bytes cannot hold a mark, and fewer than four cannot be sniffed, so both are
    // read as UTF-8.
    if (bytes.size() < 2)
        return IniEncoding::Utf8;
    const auto at = [&](qsizetype i) { return static_cast<uint8_t>(bytes[i]); };
    // FF FE also begins the little-endian UTF-32 mark, which is why SetFileBytes checks IsUtf32
    // before calling this.
    if ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF)) {
        *byteOrderMark = true;
        return at(0) == 0xFF ? IniEncoding::Utf16LittleEndian : IniEncoding::Utf16BigEndian;
    }
    if (bytes.size() < 4)
        return IniEncoding::Utf8;
    const auto printable = [](uint8_t c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n'; };
    if (printable(at(0)) && at(1) == 0 && printable(at(2)) && at(3) == 0)
        return IniEncoding::Utf16LittleEndian;
    if (at(0) == 0 && printable(at(1)) && at(2) == 0 && printable(at(3)))
        return IniEncoding::Utf16BigEndian;
    return IniEncoding::Utf8;
}

bool IsUtf32(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayLiteral("\xFF\xFE\x00\x00")) || bytes.startsWith(QByteArrayLiteral("\x00\x00\xFE\xFF"));
}

// Only the UTF-8 mark is skipped. bytes_ never holds a UTF-16 mark, because decoding drops it.
qsizetype BomLength(const QByteArray &bytes)
{
    return bytes.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
}

// Each line spans begin to end, including its '\n', and contentEnd stops before the '\r\n' or
// '\n'. A last line with no line break has end equal to contentEnd. Empty bytes give no lines.
std::vector<Line> SplitLines(const QByteArray &bytes)
{
    std::vector<Line> lines;
    qsizetype pos = BomLength(bytes);
    while (pos < bytes.size()) {
        Line line;
        line.begin = pos;
        const qsizetype newline = bytes.indexOf('\n', pos);
        if (newline < 0) {
            line.contentEnd = line.end = bytes.size();
        } else {
            line.end = newline + 1;
            line.contentEnd = (newline > pos && bytes[newline - 1] == '\r') ? newline - 1 : newline;
        }
        Classify(bytes, line);
        lines.push_back(line);
        pos = line.end;
    }
    return lines;
}

// headerLine is the matching header, and keyLine the first key of the wanted name within that
// section. lastKeyLine is the section's last key of any name, after which a new key is inserted.
struct Lookup {
    bool sectionFound = false;
    int headerLine = -1;     // -1 with sectionFound: the unnamed part before the first header
    int keyLine = -1;
    int lastKeyLine = -1;
};

Lookup Find(const QByteArray &bytes, const std::vector<Line> &lines, const QByteArray &section,
            const QByteArray &key)
{
    Lookup found;
    // An empty section name means the part before the first header, so the search starts inside
    // it. A later duplicate of the section is never reached, because the loop stops at the next
    // header.
    bool inSection = section.isEmpty();
    found.sectionFound = inSection;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const Line &line = lines[static_cast<size_t>(i)];
        if (line.kind == Line::Section) {
            if (inSection)
                break;   // only the first matching section counts
            if (SameName(bytes, line.nameBegin, line.nameEnd, section)) {
                inSection = true;
                found.sectionFound = true;
                found.headerLine = i;
            }
        } else if (line.kind == Line::Key && inSection) {
            if (found.keyLine < 0 && SameName(bytes, line.nameBegin, line.nameEnd, key))
                found.keyLine = i;
            found.lastKeyLine = i;
        }
    }
    return found;
}

QByteArray PlatformLineEnding()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

// Only lines that have an ending are counted. A tie, including a file with no endings at all,
// falls back to the platform's ending; for example, three CRLF and one LF give CRLF.
QByteArray DominantLineEnding(const std::vector<Line> &lines, const QByteArray &bytes)
{
    int crlf = 0;
    int lf = 0;
    for (const Line &line : lines) {
        if (!line.HasEnding())
            continue;
        if (line.end - line.contentEnd == 2 && bytes[line.contentEnd] == '\r')
            ++crlf;
        else
            ++lf;
    }
    if (crlf > lf)
        return QByteArrayLiteral("\r\n");
    if (lf > crlf)
        return QByteArrayLiteral("\n");
    return PlatformLineEnding();
}

// Surrounding blanks are dropped, so names compare with the trimmed names that Classify finds.
QByteArray NameBytes(const QString &name)
{
    return name.trimmed().toUtf8();
}

} // namespace

// Accepts "$" or "0x" for hexadecimal, or a sign for decimal, but never a sign together with
// hexadecimal. Returns nothing for an empty number, any other character, or a value outside int.
std::optional<int> ParseIniInteger(QStringView text)
{
    text = text.trimmed();
    int base = 10;
    bool negative = false;
    qsizetype i = 0;
    if (text.startsWith(u'$')) {
        base = 16;
        i = 1;
    } else if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        i = 2;
    } else if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.startsWith(u'-');
        i = 1;
    }
    if (i >= text.size())
        return std::nullopt;

    // The limit is INT_MAX + 1 so that "-2147483648" still parses, and the check after each digit
    // keeps value well inside int64_t. "-2147483648" reaches exactly the limit and negates to
    // INT_MIN, while "2147483648" passes the loop but fails the range check.
    constexpr int64_t limit = int64_t{std::numeric_limits<int>::max()} + 1;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// An empty path or a missing file is no error: it loads as empty, so every read returns its
// default. Any failure sets error_ and leaves bytes_ empty.
bool IniFile::Load(const QString &path)
{
    error_.clear();
    SetBytes(QByteArray());
    if (path.isEmpty())
        return true;
    const QString shown = QDir::toNativeSeparators(path);
    // Looked at before opening: opening a FIFO waits for a writer, a device reads without end.
    const QFileInfo info(path);
    // A dangling symbolic link does not count as missing. Its isFile is false, so the next check
    // refuses it.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!info.isFile()) {
        error_ = QCoreApplication::translate("IniFile",
                                             "%1 nėra įprastas failas (tai katalogas, įrenginys ar kanalas).").arg(shown);
        return false;
    }
    if (info.size() > MaxBytes) {
        error_ = QCoreApplication::translate("IniFile", "%1 didesnis nei 1 MB: tai ne nustatymų failas.").arg(shown);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QCoreApplication::translate("IniFile", "Nepavyko perskaityti %1: %2").arg(shown, file.errorString());
        return false;
    }
    // The size may have changed since it was looked at.
    QByteArray data = file.read(MaxBytes + 1);
    // MaxBytes + 1 bytes are read, so a file that grew past the limit is reported as too large
    // instead of being silently cut.
    if (file.error() != QFileDevice::NoError) {
        error_ = QCoreApplication::translate("IniFile", "Nepavyko perskaityti %1: %2").arg(shown, file.errorString());
        return false;
    }
    if (data.size() > MaxBytes) {
        error_ = QCoreApplication::translate("IniFile", "%1 didesnis nei 1 MB: tai ne nustatymų failas.").arg(shown);
        return false;
    }
    return SetFileBytes(data, shown);
}

// Any new contents reset the encoding to UTF-8 without a UTF-16 mark, and drop the cached lines.
void IniFile::SetBytes(const QByteArray &bytes)
{
    bytes_ = bytes;
    encoding_ = IniEncoding::Utf8;
    byteOrderMark16_ = false;
    split_ = false;
}

// bytes_ is cleared first, so a refused file leaves the object empty.
bool IniFile::SetFileBytes(const QByteArray &contents, const QString &shownName)
{
    SetBytes(QByteArray());
    error_.clear();
    const QString shown = shownName.isEmpty() ? QCoreApplication::translate("IniFile", "Nustatymų failas") : shownName;
    // A settings file written with the tool's own keys in another encoding would be ruined, and
    // one read as UTF-8 would give nothing but defaults: refused whole instead.
    if (IsUtf32(contents)) {
        error_ = QCoreApplication::translate("IniFile", "%1 įrašytas UTF-32 koduote: išsaugokite jį kaip UTF-8 arba "
                                                        "UTF-16 („Unicode“).").arg(shown);
        return false;
    }
    bool byteOrderMark = false;
    const IniEncoding encoding = SniffEncoding(contents, &byteOrderMark);
    // UTF-8 contents are kept exactly as given, including any UTF-8 mark; SplitLines skips the
    // mark and FileBytes writes it back.
    if (encoding == IniEncoding::Utf8) {
        bytes_ = contents;
        return true;
    }
    const std::optional<QString> text =
        DecodeUtf16(contents, byteOrderMark ? 2 : 0, encoding == IniEncoding::Utf16BigEndian);
    if (!text) {
        error_ = QCoreApplication::translate("IniFile", "%1 atrodo kaip UTF-16 („Unicode“) tekstas, bet yra sugadintas: "
                                                        "jo negalima perskaityti nieko neprarandant.").arg(shown);
        return false;
    }
    // From here on bytes_ is UTF-8 even for a UTF-16 file, so all line offsets refer to the UTF-8
    // bytes.
    bytes_ = text->toUtf8();
    encoding_ = encoding;
    byteOrderMark16_ = byteOrderMark;
    return true;
}

// The reverse of SetFileBytes: the UTF-8 text is converted back to UTF-16 code units in the
// remembered byte order. The mark is written only if the file had one.
QByteArray IniFile::FileBytes() const
{
    if (encoding_ == IniEncoding::Utf8)
        return bytes_;
    const bool bigEndian = encoding_ == IniEncoding::Utf16BigEndian;
    const QString text = QString::fromUtf8(bytes_);
    QByteArray out;
    out.reserve(2 * text.size() + 2);
    const auto put = [&](char16_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out.append(bigEndian ? high : low);
        out.append(bigEndian ? low : high);
    };
    if (byteOrderMark16_)
        put(0xFEFF);
    for (const QChar c : text)
        put(c.unicode());
    return out;
}

// lines_ and split_ act as a cache. Any change to bytes_ must clear split_, or the offsets would
// point into the old bytes.
const std::vector<IniLine> &IniFile::Lines() const
{
    if (!split_) {
        lines_ = SplitLines(bytes_);
        split_ = true;
    }
    return lines_;
}

bool IniFile::Save(const QString &path)
{
    error_.clear();
    if (path.isEmpty()) {
        error_ = QCoreApplication::translate("IniFile", "Nenurodytas failo vardas.");
        return false;
    }
    // Replacing a directory, a device or a FIFO by a file is not ours to do.
    const QFileInfo info(path);
    // Checked before the writer is made, because WholeFileWriter would write straight into an
    // existing device or pipe; a settings file never goes there.
    if ((info.exists() || info.isSymLink()) && !info.isFile()) {
        error_ = QCoreApplication::translate("IniFile",
                                             "%1 nėra įprastas failas (tai katalogas, įrenginys ar kanalas).")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    // No direct-write fallback: a file that cannot be replaced whole is not written at all.
    WholeFileWriter file(path);
    QString why = file.Open();
    if (why.isEmpty()) {
        // A failed write is remembered by the writer and reported by Commit, so its result is not
        // checked here.
        file.Write(FileBytes());
        why = file.Commit();
        if (why.isEmpty())
            return true;
    }
    error_ = QCoreApplication::translate("IniFile", "Nepavyko įrašyti %1: %2").arg(QDir::toNativeSeparators(path), why);
    return false;
}

// Only the first key of that name in the first matching section counts. The value is the bytes
// from valueBegin to valueEnd, read as UTF-8.
std::optional<QString> IniFile::Value(const QString &section, const QString &key) const
{
    const std::vector<Line> &lines = Lines();
    const Lookup found = Find(bytes_, lines, NameBytes(section), NameBytes(key));
    if (found.keyLine < 0)
        return std::nullopt;
    const Line &line = lines[static_cast<size_t>(found.keyLine)];
    return QString::fromUtf8(bytes_.mid(line.valueBegin, line.valueEnd - line.valueBegin));
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return Value(section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const std::optional<QString> text = Value(section, key);
    if (!text)
        return defaultValue;
    // A value that is present but does not parse, such as "12a", also gives the default.
    return ParseIniInteger(*text).value_or(defaultValue);
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QByteArray sectionName = NameBytes(section);
    const QByteArray keyName = NameBytes(key);
    // A line break in a value would split the line and change the file's structure.
    QByteArray text = value.toUtf8();
    text.replace('\r', ' ').replace('\n', ' ');

    const std::vector<Line> lines = Lines();   // a copy: the bytes change below
    const Lookup found = Find(bytes_, lines, sectionName, keyName);
    // The cache is cleared before any edit, since every branch below changes bytes_.
    split_ = false;
    if (found.keyLine >= 0) {
        const Line &line = lines[static_cast<size_t>(found.keyLine)];
        // An empty value stands right before its comment: keep a blank between them, or the
        // comment would read as part of the new value.
        if (line.valueEnd < line.contentEnd && bytes_[line.valueEnd] == ';' && !text.isEmpty())
            text.append(' ');
        // Only the value's bytes change; the name, the blanks and any comment stay as they were.
        // With 7, "Port = 5 ; main" becomes "Port = 7 ; main", and "Port= ; main" becomes "Port= 7
        // ; main".
        bytes_.replace(line.valueBegin, line.valueEnd - line.valueBegin, text);
        return;
    }

    // The new line uses the ending that most lines already have.
    const QByteArray ending = DominantLineEnding(lines, bytes_);
    const QByteArray keyLine = keyName + '=' + text + ending;
    if (found.sectionFound) {
        // A new key goes right after the section's last key, or after its header when the section
        // has no keys. Comments and blank lines that follow the last key therefore stay after the
        // new one.
        const int anchor = found.lastKeyLine >= 0 ? found.lastKeyLine : found.headerLine;
        // Both are -1 only for the unnamed part when it has no keys. The line then goes at the
        // very start of the file, after any UTF-8 mark.
        if (anchor < 0) {
            bytes_.insert(BomLength(bytes_), keyLine);
            return;
        }
        const Line &line = lines[static_cast<size_t>(anchor)];
        qsizetype at = line.end;
        // A last line with no line break gets one first, or the new key would join that line.
        if (!line.HasEnding()) {
            bytes_.insert(at, ending);
            at += ending.size();
        }
        bytes_.insert(at, keyLine);
        return;
    }

    // A missing section is appended at the end as a header followed by the key. A line break comes
    // first if the file does not already end with one, and is left out for a file that is empty or
    // holds only a mark.
    if (bytes_.size() > BomLength(bytes_) && !bytes_.endsWith('\n'))
        bytes_.append(ending);
    bytes_.append('[' + sectionName + ']' + ending + keyLine);
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}
