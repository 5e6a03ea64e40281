#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;

namespace pellucor {

class TAppForm;

// The web addresses in dragged data: its URL list (http and https only), or else every
// http:// or https:// address written in its text, in order, each once.
QStringList UrlsInDroppedData(const QMimeData *data);
QStringList UrlsInText(const QString &text);

// Lets addresses be dropped onto the Start URLs box: each becomes a line of its own at the end
// of the box (one already there is not added again). Data without an address is left to the
// box, which inserts text where it is dropped.
class StartUrlsDrop : public QObject {
    Q_OBJECT
public:
    explicit StartUrlsDrop(TAppForm &form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TAppForm &m_form;
};

} // namespace pellucor
