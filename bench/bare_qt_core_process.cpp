// The least a Qt command-line program costs: Qt Core loaded, an application object made, and
// nothing else. ctl_bench runs it beside mv3ctl and the libmodbus client, so that the part of a
// one-off command that is Qt's own start-up shows in the same run.

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return 0;
}
