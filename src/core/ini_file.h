#pragma once
// A sectioned key=value text file that keeps every byte it does not change.
//
// Reading: section and key names match case-insensitively (ASCII); the first matching section
// and the first matching key in it count; names and values are trimmed of blanks; lines starting
// with ';' or '#' are comments, and so is the rest of a key line from a ';' that follows a blank.
// Only a regular file of at most 1 MB is read. Writing: a key's value is replaced in place,
// keeping its line's indentation, the spacing around '=', an inline comment and its line ending; a missing key is added at the end of
// its section (after the section's last key line), a missing section at the end of the file.
// Every other byte (comments, blank lines, unknown keys, key order, line endings, a UTF-8 byte
// order mark) is kept. Save replaces the file atomically (temporary file, then rename).
// A UTF-16 file (as Windows Notepad saves "Unicode": a byte order mark, little or big endian; or
// without one, told by its first character) is read as text and written back in its own
// encoding, byte for byte outside the changed lines; one that is not valid UTF-16, and a UTF-32
// file, is refused.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// Where one line of the file keeps its parts (byte offsets).
struct IniLine {
    enum Kind { Other, Section, Key };
    qsizetype begin = 0;
    qsizetype contentEnd = 0;   // where the line ending starts
    qsizetype end = 0;          // past the line ending
    Kind kind = Other;
    qsizetype nameBegin = 0, nameEnd = 0;
    qsizetype valueBegin = 0, valueEnd = 0;   // trimmed; an empty value sits after the blanks
    bool HasEnding() const { return end != contentEnd; }
};

// The integer rule of ReadInteger, shared with the IP text parser: trimmed decimal with an optional
// sign, or hexadecimal with a "$" or "0x" prefix, within the 32-bit signed range.
std::optional<int> ParseIniInteger(QStringView text);

enum class IniEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian };

class IniFile {
public:
    static constexpr qsizetype MaxBytes = 1024 * 1024;

    IniFile() = default;

    // A file that does not exist loads as an empty file (returns true). False when the path
    // exists but is not a regular file, is larger than MaxBytes or cannot be read; errorString()
    // says why, for the operator.
    bool Load(const QString &path);
    // Atomic; false with errorString() on failure, also when the path is not a regular file.
    bool Save(const QString &path);
    QString errorString() const { return error_; }

    std::optional<QString> Value(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Decimal with an optional sign, or hexadecimal with a "$" or "0x" prefix, within the 32-bit
    // signed range; anything else gives the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);

    // The text as UTF-8, where the reads and writes work (a UTF-8 byte order mark kept in it).
    const QByteArray &Bytes() const { return bytes_; }
    void SetBytes(const QByteArray &bytes);   // UTF-8 text; the file's encoding becomes UTF-8
    // A file's contents as they lie on disk, in any encoding above; false with errorString()
    // (and an empty text) when they cannot be taken without loss.
    bool SetFileBytes(const QByteArray &contents, const QString &shownName = QString());
    // The text in the file's own encoding, as Save writes it.
    QByteArray FileBytes() const;
    IniEncoding Encoding() const { return encoding_; }

private:
    // The lines, split once for all the reads between two changes.
    const std::vector<IniLine> &Lines() const;

    QByteArray bytes_;
    IniEncoding encoding_ = IniEncoding::Utf8;
    bool byteOrderMark16_ = false;   // a UTF-16 file began with a byte order mark
    mutable std::vector<IniLine> lines_;
    mutable bool split_ = false;
    QString error_;
};
