/*
 * Reads and writes the operator's files, and turns each failure into a sentence that tells the
 * operator what to do. ReadOperatorFile checks that the file exists, that it is a regular file and
 * that it fits the limit, all before opening it; it then reads one byte past the limit so that a
 * file that grew is caught. Writes go through WholeFileWriter, whose calls must come in order:
 * Open, Write, then Commit or Cancel. Open uses a QSaveFile beside the target, or the target
 * itself when it already exists and is neither a regular file nor a directory. Write keeps the
 * first failure in failed_, and Commit flushes, syncs, renames and releases both devices, while
 * WriteFailureText turns the system's words into a reason. WriteStream applies the same checking
 * to a C stream.
 */
#include "core/file_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Each failure returns at once with bytes empty and error set. Success leaves error empty, so
// FileRead::Ok is true only then.
FileRead ReadOperatorFile(const QString &path, qint64 maxBytes)
{
    FileRead result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.error = QCoreApplication::translate("FileAccess", "Tokio failo nėra.");
        return result;
    }
    // Checked before opening: opening a pipe or a device could block or never end.
    if (!info.isFile()) {
        result.error = QCoreApplication::translate("FileAccess", "Tai ne failas, o aplankas ar įrenginys.");
        return result;
    }
    // The limit is inclusive: a file of exactly maxBytes passes, and one byte more is refused
    // here.
    if (info.size() > maxBytes) {
        result.error = QCoreApplication::translate("FileAccess",
                                                   "Failas per didelis (%1 baitų): profilis ar skaitiklių sąrašas užima ne daugiau "
                                                   "kaip %2 baitų.")
                           .arg(info.size())
                           .arg(maxBytes);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("mv3konfig: cannot read %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        result.error = QCoreApplication::translate("FileAccess",
                                                   "Failo nepavyko atidaryti: nėra teisės jį skaityti arba jį užėmė kita programa.");
        return result;
    }
    // The file may have grown since it was measured: never more than the limit is taken.
    result.bytes = file.read(maxBytes + 1);
    // Reading maxBytes + 1 lets a file that grew past the limit show up as one extra byte. With
    // the default limit of 1048576, a read of 1048577 bytes is refused, and the bytes are cleared
    // so that no partial content comes back.
    if (result.bytes.size() > maxBytes) {
        result.bytes.clear();
        result.error = QCoreApplication::translate("FileAccess",
                                                   "Failas per didelis: profilis ar skaitiklių sąrašas užima ne daugiau kaip %1 "
                                                   "baitų.")
                           .arg(maxBytes);
    } else if (file.error() != QFileDevice::NoError) {
        // A read error after a partial read also discards the bytes, so a caller never gets a cut
        // file with Ok true.
        qWarning("mv3konfig: cannot read %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        result.bytes.clear();
        result.error = QCoreApplication::translate("FileAccess", "Failo nepavyko perskaityti iki galo.");
    }
    return result;
}

// A failed Write is not checked here, because WholeFileWriter remembers it and Commit reports it.
// Any error is both logged and returned.
QString WriteOperatorFile(const QString &path, const QByteArray &bytes)
{
    WholeFileWriter file(path);
    QString error = file.Open();
    if (error.isEmpty()) {
        file.Write(bytes);
        error = file.Commit();
    }
    if (!error.isEmpty())
        qWarning("mv3konfig: cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(error));
    return error;
}

namespace {

// An errno is recognized only by comparing the device's error text with the system's text for that
// code, since only the text is at hand here. An empty text never matches.
bool SaysErrno(const QString &systemText, int code)
{
    return !systemText.isEmpty() && systemText == qt_error_string(code);
}

// EDQUOT is defined on some platforms only. Where it exists, it and ENOSPC both read as a full
// disk.
bool SaysDiskFull(const QString &systemText)
{
#ifdef EDQUOT
    if (SaysErrno(systemText, EDQUOT))
        return true;
#endif
    return SaysErrno(systemText, ENOSPC);
}

} // namespace

// The reasons are tried in a fixed order: the path is a directory, then its folder is missing,
// then the disk is read-only, full, or forbids writing. The system's own words come last.
QString WriteFailureText(const QString &path, const QString &systemText, qint64 needed)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString shownFolder = QDir::toNativeSeparators(folder);
    QString why;
    if (info.isDir()) {
        why = QCoreApplication::translate("FileAccess", "tai aplankas, ne failas. Nurodykite failo vardą.");
    } else if (!QFileInfo(folder).isDir()) {
        why = QCoreApplication::translate("FileAccess", "aplanko %1 nėra. Sukurkite jį arba pasirinkite kitą aplanką.")
                  .arg(shownFolder);
    } else {
        const QStorageInfo storage(folder);
        // Either the error text or the mount's read-only flag is enough, so a read-only disk is
        // told even when the system said something else.
        const bool readOnly = SaysErrno(systemText, EROFS) || (storage.isValid() && storage.isReadOnly());
        // What the write left behind is gone again: a disk with less room than it needed is full.
        const bool full = SaysDiskFull(systemText)
            || (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < needed + 4096);
        // Read-only is tested before full, and both before permission, since a read-only mount
        // also fails the writability checks below. A negative bytesAvailable means unknown and is
        // ignored. The 4096-byte margin means that with needed 10000 and 12000 bytes free, the
        // disk still counts as full.
        if (readOnly)
            why = QCoreApplication::translate("FileAccess", "diskas prijungtas tik skaitymui. Pasirinkite kitą aplanką.");
        else if (full)
            why = QCoreApplication::translate("FileAccess",
                                              "diske nebeliko vietos. Atlaisvinkite vietos arba pasirinkite kitą diską.");
        else if (SaysErrno(systemText, EACCES) || !QFileInfo(folder).isWritable() || (info.exists() && !info.isWritable()))
            why = QCoreApplication::translate("FileAccess",
                                              "nėra teisės rašyti į aplanką %1. Pasirinkite kitą aplanką.")
                      .arg(shownFolder);
        else
            why = QCoreApplication::translate("FileAccess",
                                              "sistema pranešė: „%1“. Patikrinkite, ar aplankas yra, ar į jį galima rašyti "
                                              "ir ar diske yra vietos.")
                      .arg(systemText);
    }
    return QCoreApplication::translate("FileAccess", "Failo nepavyko įrašyti: %1").arg(why);
}

WholeFileWriter::WholeFileWriter(QString path) : path_(std::move(path)) {}

// Not committed: the temporary file goes with the QSaveFile.
WholeFileWriter::~WholeFileWriter() = default;

// After a successful Open exactly one of save_ and direct_ is set, and after a failed one neither
// is. Device and Commit use whichever is set.
QString WholeFileWriter::Open()
{
    // Only an existing target that is neither a regular file nor a directory is opened directly;
    // everything else goes through QSaveFile.
    const QFileInfo info(path_);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // A device or a pipe: a rename would put a plain file in its place.
        direct_ = std::make_unique<QFile>(path_);
        // Unbuffered, so that each write reaches the device at once and its error is seen in
        // Write.
        if (!direct_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const QString why = WriteFailureText(path_, direct_->errorString());
            direct_.reset();
            return why;
        }
        return {};
    }
    save_ = std::make_unique<QSaveFile>(path_);
    // Without this, QSaveFile may write straight into the target when it cannot create its
    // temporary file, which would cut the old file on a failure.
    save_->setDirectWriteFallback(false);
    if (!save_->open(QIODevice::WriteOnly)) {
        const QString why = WriteFailureText(path_, save_->errorString());
        save_.reset();
        return why;
    }
    return {};
}

QIODevice *WholeFileWriter::Device() const
{
    if (save_)
        return save_.get();
    return direct_.get();
}

// After the first failure every later Write is refused, so failed_ keeps the first system text. A
// short write counts as a failure, and written_ counts only accepted bytes.
bool WholeFileWriter::Write(const QByteArray &bytes)
{
    QIODevice *device = Device();
    if (!device || !failed_.isEmpty())
        return false;
    if (device->write(bytes) != bytes.size()) {
        failed_ = device->errorString();
        return false;
    }
    written_ += bytes.size();
    return true;
}

// Success needs four things: no earlier write failure, a flush, an fsync on Unix, and the rename.
// Both devices are released on every path, so a second Commit reports a failure.
QString WholeFileWriter::Commit()
{
    QFileDevice *file = save_ ? static_cast<QFileDevice *>(save_.get()) : direct_.get();
    // No device: Open was never called, it failed, or Commit or Cancel already ran.
    if (!file)
        return WriteFailureText(path_, failed_);
    // needed is the larger of the bytes accepted and the file position, and serves
    // WriteFailureText's full-disk estimate.
    const qint64 needed = std::max(written_, file->pos());
    // The last buffered bytes go out here: a full disk is told now, before any rename.
    bool ok = failed_.isEmpty() && file->flush();
    // systemText keeps the first write failure if there was one, and otherwise whatever the flush
    // reported.
    QString systemText = failed_.isEmpty() ? file->errorString() : failed_;
#ifdef Q_OS_UNIX
    // On the disk, not only in the system's cache: some file systems tell a full disk only here.
    if (ok && save_ && ::fsync(file->handle()) != 0 && errno != EINVAL && errno != EROFS) {
        // Reached only when fsync failed with something other than EINVAL or EROFS. Those two come
        // from file systems that cannot sync the file, and they are not taken as a failure.
        ok = false;
        systemText = qt_error_string(errno);
    }
#endif
    // commit renames the temporary file over the target. It runs only when every step before it
    // succeeded.
    if (ok && save_ && !save_->commit()) {
        ok = false;
        systemText = save_->errorString();
    }
    if (direct_)
        direct_->close();
    // Resetting a QSaveFile that was not committed discards its temporary file, so a failure
    // leaves the old target as it was.
    save_.reset();
    direct_.reset();
    return ok ? QString() : WriteFailureText(path_, systemText, needed);
}

// Cancel may be called at any time. Afterwards Device is null and Commit reports a failure.
void WholeFileWriter::Cancel()
{
    if (save_)
        save_->cancelWriting();
    save_.reset();
    direct_.reset();
}

// errno is cleared first, so a failure that sets no code shows as "?" and not as some older code.
// clearerr resets the stream's error flag, so a later write is judged on its own.
bool WriteStream(FILE *to, const QByteArray &bytes, QString *error)
{
    errno = 0;
    const bool ok = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to) == size_t(bytes.size())
        && std::fflush(to) == 0;
    if (ok)
        return true;
    const int code = errno;
    if (error) {
        if (code == ENOSPC)
            *error = QCoreApplication::translate("FileAccess", "išvesties nepavyko įrašyti: diske nebeliko vietos");
        else if (code == EPIPE)
            *error = QCoreApplication::translate("FileAccess", "išvesties nepavyko įrašyti: jos skaitytojas užsidarė");
        else
            *error = QCoreApplication::translate("FileAccess", "išvesties nepavyko įrašyti: %1")
                         .arg(code ? qt_error_string(code) : QStringLiteral("?"));
    }
    clearerr(to);
    return false;
}
