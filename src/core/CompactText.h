#pragma once

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

// Text a record keeps for reading, naming and scoring, held in half the room
// of a QString when it is mostly Latin: a big folder keeps thousands of pages
// of it, and a record without text costs one pointer. UTF-8 for well-formed
// text; text with a lone surrogate keeps its UTF-16 units behind a 0xFF byte
// (never part of UTF-8), so nothing is lost. A plain value: copies share the
// bytes, and a new text replaces them rather than changing them.
class CompactText {
public:
    CompactText() = default;
    CompactText(const QString& text) { *this = text; }
    CompactText& operator=(const QString& text);

    QString toString() const;
    // The text as UTF-8, without decoding when it is held so.
    QByteArray toUtf8() const;
    bool isEmpty() const { return !held_; }
    void clear() { held_.reset(); }
    // True when the text has more than `units` UTF-16 units.
    bool longerThan(qsizetype units) const;
    // True when no copy shares the bytes.
    bool isDetached() const { return !held_ || held_->ref.loadRelaxed() == 1; }

    friend bool operator==(const CompactText& a, const CompactText& b) { return a.bytes() == b.bytes(); }

private:
    struct Held : QSharedData {
        QByteArray bytes;
    };

    QByteArray bytes() const { return held_ ? held_->bytes : QByteArray(); }
    bool isWide() const { return held_ && quint8(held_->bytes.front()) == 0xFF; }

    QExplicitlySharedDataPointer<const Held> held_;
};
