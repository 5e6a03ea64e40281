#pragma once

#include "core/feedback/feedback_request.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellucor {

class LimitedTextEdit;
class MoodPanel;

// The feedback form: a message, an optional mood and an optional e-mail address, sent to the
// maker's feedback service with one form POST. Opened modally and destroyed when closed, so
// every opening starts empty.
class TFeedbackForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxMessageLength = 10000;
    static constexpr int kMaxEmailLength = 100;

    explicit TFeedbackForm(QWidget *parent = nullptr);

    // How the request is sent; tests may watch it. PostFormFields unless replaced.
    FormPoster post;
    // The service's host; the maker's website unless replaced.
    QString host;

    FeedbackMood mood() const;

    QWidget *Panel3 = nullptr;   // the mood row
    MoodPanel *Panel4 = nullptr; // I like it!
    MoodPanel *Panel5 = nullptr; // I dislike it!
    LimitedTextEdit *Memo1 = nullptr;
    QWidget *Panel1 = nullptr; // the e-mail row
    QLineEdit *Edit1 = nullptr;
    QWidget *Panel2 = nullptr;      // the Send row
    QPushButton *BitBtn1 = nullptr; // Send

public slots:
    void BitBtn1Click();
    void Image1MouseDown(); // "I like it!" or its picture, left button
    void Image2MouseDown(); // "I dislike it!" or its picture, left button

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void toggleMood(MoodPanel *pressed, MoodPanel *other);
};

} // namespace pellucor
