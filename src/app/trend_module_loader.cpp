#include "app/trend_module_loader.h"

#include "trend/trend_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

namespace {

// Beside the program (the build folder, Windows), then where `cmake --install` puts it, relative
// to the program. QLibrary adds the platform's prefix and suffix.
QStringList ModuleCandidates()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    QStringList candidates{programDir.filePath(QStringLiteral("mv3trend"))};
#ifdef MV3_TREND_MODULE_DIR
    candidates.append(QDir::cleanPath(programDir.filePath(QStringLiteral(MV3_TREND_MODULE_DIR "/mv3trend"))));
#endif
    return candidates;
}

} // namespace

TrendWindow *CreateTrendWindow(QWidget *parent, QString *error)
{
    // Once loaded, the module stays: every trend window's code lives in it.
    static CreateTrendWindowFunction *create = nullptr;
    if (!create) {
        QStringList problems;
        for (const QString &candidate : ModuleCandidates()) {
            QLibrary module(candidate);
            create = reinterpret_cast<CreateTrendWindowFunction *>(module.resolve(CreateTrendWindowSymbol));
            if (create)
                break;
            problems.append(module.errorString());
        }
        if (!create) {
            *error = problems.join(QLatin1Char('\n'));
            return nullptr;
        }
    }
    TrendWindow *window = create(parent, TrendModuleInterface, sizeof(TrendWindow));
    if (!window)
        *error = QCoreApplication::translate("TrendWindow", "Tendencijų modulis yra kitos programos versijos");
    return window;
}
