#pragma once
// The window as the values benchmarks measure it: desktop-sized and shown, its poll timer
// stopped (the benchmark hands over every request), its start-up read-back done, the values page
// on view for `meters` meters.

#include "support/converter_test_access.h"
#include "app/main_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

inline void ShowValuesPage(TForm1 &form, int meters)
{
    form.Timer1->stop();
    form.resize(1280, 860);
    form.show();
    QElapsedTimer settle;
    settle.start();
    while (form.Keitiklis->Busy() && settle.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    form.PgMain->setCurrentWidget(form.TabEsamos);
    TEST_DATA(form).SkaitikliuKiekis = meters;
}
