#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

namespace pellucor {

class LineTextEdit;

class TAppForm;

// Adds grabbed links to the main window's Start URLs box and answers whether a line is already
// there. A page may hold tens of thousands of links, so the lines are kept in a set (rebuilt
// only after someone else has changed the box) instead of being read for every link, and the
// box's text is stored once the appends pause instead of after every one of them. One per box,
// shared by every grabber window.
class StartUrlsAppender : public QObject {
    Q_OBJECT
public:
    // The appender of form's Start URLs box, made on first use; it lives as long as the box.
    static StartUrlsAppender *of(TAppForm &form);

    // True when line is a whole line of the box, compared exactly.
    bool contains(const QString &line);

    // The first line when the box is empty, else a new last line.
    void append(const QString &line);

    // Stores the box's text now if an append has not been stored yet.
    void flush();

private:
    explicit StartUrlsAppender(TAppForm &form);
    void store();

    QPointer<TAppForm> m_form;
    LineTextEdit *m_memo;
    QSet<QString> m_lines;
    quint64 m_linesRevision = 0; // the box's revision m_lines was made from
    bool m_stale = true;
    QTimer m_storeTimer;
};

} // namespace pellucor
