#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

namespace pellucor {

// Runs a function for the events of one object; it returns true for the events it consumed.
// Owned by the object it watches.
class EventHook : public QObject {
public:
    EventHook(QObject *watched, std::function<bool(QEvent *)> handler)
        : QObject(watched), m_handler(std::move(handler)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return m_handler(event); }

private:
    std::function<bool(QEvent *)> m_handler;
};

} // namespace pellucor
