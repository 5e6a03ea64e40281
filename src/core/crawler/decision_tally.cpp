/*
 * Folds equal decisions into rows: m_index maps a decision's key to a position shared by m_rows
 * and m_offers, so the two lists must grow and be cleared together.
 */
#include "core/crawler/decision_tally.h"

namespace pellucor {

qsizetype DecisionTally::add(const CrawlDecision &decision) {
    ++m_total;
    // The page is not in the key: one link refused alike on three pages is one row with 3 offers.
    const Key key{decision.file, decision.kind, decision.detail, decision.found, decision.resolved};
    const auto found = m_index.constFind(key);
    if (found != m_index.constEnd()) {
        ++m_offers[found.value()];
        return found.value();
    }
    const qsizetype row = m_rows.size();
    m_index.insert(key, row);
    m_rows.append(decision);
    m_offers.append(1);
    return row;
}

void DecisionTally::add(const QList<CrawlDecision> &decisions) {
    for (const CrawlDecision &decision : decisions)
        add(decision);
}

void DecisionTally::clear() {
    m_rows.clear();
    m_offers.clear();
    m_index.clear();
    m_total = 0;
}

QString DecisionTallyLine(const CrawlDecision &first, qint64 offers) {
    return DecisionLine(first) + QLatin1Char('\t') + QString::number(offers);
}

} // namespace pellucor
