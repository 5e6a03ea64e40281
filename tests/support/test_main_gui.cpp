#include "core/net/network_library.h"
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A modal dialog that no test answers would wait for ever. This one fails the test within
// seconds instead, naming the dialog, and closes it so the test can go on to its end.
class UnansweredDialogGuard : public QObject {
public:
    static constexpr int kPatienceMs = 10000;

    UnansweredDialogGuard() {
        m_timer.setInterval(250);
        connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        m_timer.start();
    }

private:
    static QString describe(QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            return QStringLiteral("\"%1\": \"%2\"").arg(box->windowTitle(), box->text());
        return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(dialog->metaObject()->className()),
                                               dialog->windowTitle());
    }

    void check() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            m_seen = nullptr;
            return;
        }
        if (modal != m_seen) {
            m_seen = modal;
            m_since.restart();
            return;
        }
        if (m_since.elapsed() < kPatienceMs)
            return;
        ADD_FAILURE() << "A modal dialog was left unanswered for " << kPatienceMs / 1000
                      << " s: " << describe(modal).toStdString();
        m_seen = nullptr;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer m_timer;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_since;
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pellucor::NetworkLibrary network; // before any thread starts
    ::testing::InitGoogleTest(&argc, argv);
    UnansweredDialogGuard guard;
    return RUN_ALL_TESTS();
}
