/*
 * Finds web addresses in dragged data and appends them to the Start URLs box. An event filter on
 * the box's viewport runs the same extraction for drag enter, drag move and drop, so a drag is
 * accepted by the same test that the drop uses. Where nothing is found the filter returns false
 * and the event goes on to the box.
 */
#include "ui/main/start_urls_drop.h"

#include "core/net/url_encoding.h"
#include "ui/grabber/start_urls_appender.h"
#include "ui/main/app_form.h"
#include "ui/main/line_text_edit.h"

#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace pellucor {

QStringList UrlsInText(const QString &text) {
    // An address ends at white space, quotes or angle brackets, as it does in mail and pages.
    static const QRegularExpression address(QStringLiteral("https?://[^\\s\"'<>]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList urls;
    QSet<QString> seen;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        // The match runs up to white space, a quote or an angle bracket, so closing punctuation
        // comes with it: a match ending in "x)." is cut to "x)" and then to "x".
        QString url = it.next().captured(0);
        // Punctuation of the sentence around an address is not part of it.
        while (!url.isEmpty() && QStringLiteral(".,;:!?)]}").contains(url.back()))
            url.chop(1);
        if (!WebAddressToOpen(url).isValid())
            continue;
        // Compared after trimming, so "x" and "x." in the text count as one address.
        if (!seen.contains(url)) {
            seen.insert(url);
            urls.append(url);
        }
    }
    return urls;
}

QStringList UrlsInDroppedData(const QMimeData *data) {
    if (data == nullptr)
        return {};
    QStringList urls;
    if (data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            const QString address = url.toString();
            if (WebAddressToOpen(address).isValid())
                urls.append(address);
        }
    }
    // The text is also read when a URL list was present but none of its entries passed.
    if (urls.isEmpty() && data->hasText())
        urls = UrlsInText(data->text());
    return urls;
}

// Memo1 is the parent, so the filter is deleted together with the box it watches.
StartUrlsDrop::StartUrlsDrop(TAppForm &form) : QObject(form.Memo1), m_form(form) {
    // Drops reach the box's viewport first.
    form.Memo1->viewport()->installEventFilter(this);
}

bool StartUrlsDrop::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter and move events both derive from QDropEvent, so one cast serves them.
        auto *drag = static_cast<QDropEvent *>(event);
        if (UrlsInDroppedData(drag->mimeData()).isEmpty())
            return false;
        // Copy is set before accepting, so that the drag source is not told to move its data away.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList urls = UrlsInDroppedData(drop->mimeData());
        if (urls.isEmpty())
            return false;
        StartUrlsAppender *appender = StartUrlsAppender::of(m_form);
        for (const QString &url : urls) {
            if (!appender->contains(url))
                appender->append(url);
        }
        appender->flush();
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace pellucor
