#include "ui/main/app_form.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellucor"));
    QApplication::setOrganizationName(QStringLiteral("KESTRIX"));
    pellucor::TAppForm form;
    form.show();
    return app.exec();
}
