#pragma once

#include "core/crawler/crawl_decision.h"

#include <QHash>
#include <QList>

namespace pellucor {

// The decisions of a crawl folded into one row per distinct (decision, link as found, resolved
// link, detail), in the order each first occurred, with the number of offers it stands for and
// the page of the first. A real site offers the same links on every page, and an entry that
// differs only after "#" offers its document's links again: one line per offer runs to millions
// of lines that say the same few things.
class DecisionTally {
public:
    // Counts one offer and returns its row; a new row keeps this decision's page as its first
    // page.
    qsizetype add(const CrawlDecision &decision);
    void add(const QList<CrawlDecision> &decisions);
    // Counts one more offer of row i.
    void addOffer(qsizetype i) {
        ++m_offers[i];
        ++m_total;
    }
    void clear();

    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // Row i: the first decision of its kind (its page is the first page it was found on).
    const CrawlDecision &at(qsizetype i) const { return m_rows.at(i); }
    qint64 offers(qsizetype i) const { return m_offers.at(i); }
    qint64 totalOffers() const { return m_total; }

private:
    // The fields that make a row distinct; the texts share their data with the row's.
    struct Key {
        bool file = false;
        DecisionKind kind = DecisionKind::Admitted;
        QString detail;
        QString found;
        QString resolved;
        bool operator==(const Key &other) const {
            return file == other.file && kind == other.kind && found == other.found &&
                   resolved == other.resolved && detail == other.detail;
        }
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept {
        return qHashMulti(seed, key.found, key.resolved, key.detail, int(key.kind), key.file);
    }

    QList<CrawlDecision> m_rows;
    QList<qint64> m_offers;
    QHash<Key, qsizetype> m_index;
    qint64 m_total = 0;
};

// One tab-separated line of a row: decision, detail, link as found, resolved link, first page,
// then the number of offers. The first five fields read as those of DecisionLine.
QString DecisionTallyLine(const CrawlDecision &first, qint64 offers);

} // namespace pellucor
