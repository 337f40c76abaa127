#include "core/file_access.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    if (result.bytes.size() > maxBytes) {
        result.bytes.clear();
        result.error = QCoreApplication::translate("FileAccess",
                                                   "Failas per didelis: profilis ar skaitiklių sąrašas užima ne daugiau kaip %1 "
                                                   "baitų.")
                           .arg(maxBytes);
    } else if (file.error() != QFileDevice::NoError) {
        qWarning("mv3konfig: cannot read %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        result.bytes.clear();
        result.error = QCoreApplication::translate("FileAccess", "Failo nepavyko perskaityti iki galo.");
    }
    return result;
}

QString WriteOperatorFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning("mv3konfig: cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return QCoreApplication::translate("FileAccess",
                                           "Failo nepavyko įrašyti: patikrinkite, ar aplankas yra, ar į jį galima rašyti ir ar "
                                           "diske yra vietos.");
    }
    return QString();
}
