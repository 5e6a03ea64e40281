/*
 * Creates Qt's application, the network library and the main window in that order, so they are
 * destroyed in reverse.
 */
#include "core/net/network_library.h"
#include "ui/main/app_form.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    pellucor::NetworkLibrary network; // before any thread starts
    QApplication::setApplicationName(QStringLiteral("Pellucor"));
    QApplication::setOrganizationName(QStringLiteral("KESTRIX"));
    pellucor::TAppForm form;
    form.show();
    return app.exec();
}
