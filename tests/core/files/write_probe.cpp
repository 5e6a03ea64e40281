// Writes one exported list or one settings file and says how it went, so a test can run the
// write in a mount namespace of its own, on a file system it made small or full.
//
//   write_probe list PATH BYTES   a list of about BYTES bytes
//   write_probe ini PATH BYTES    a settings file holding a value of BYTES bytes
//
// Exit status 0 when written, 1 with the error on standard error, 2 on a bad command line.

#include "core/app/ini_file.h"
#include "core/error.h"
#include "core/text/list_file.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool numeric = false;
    const qsizetype bytes = arguments.size() == 4 ? arguments.at(3).toLongLong(&numeric) : 0;
    if (!numeric ||
        (arguments.at(1) != QLatin1String("list") && arguments.at(1) != QLatin1String("ini"))) {
        std::fputs("usage: write_probe list|ini PATH BYTES\n", stderr);
        return 2;
    }
    const QString &path = arguments.at(2);
    try {
        if (arguments.at(1) == QLatin1String("list")) {
            QStringList lines;
            for (qsizetype written = 0; written < bytes; written += 32)
                lines.append(QStringLiteral("http://site.test/%1.pdf")
                                 .arg(written, 8, 10, QLatin1Char('0')));
            pellucor::WriteListFile(path, lines);
        } else {
            pellucor::IniFile(path).write(
                QStringLiteral("Settings"),
                {{QStringLiteral("StartURLs"), QString(bytes, QLatin1Char('u'))}});
        }
    } catch (const pellucor::Error &error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
