#pragma once

#include <QList>
#include <QString>

namespace telvora {

// The conversation of one chat view as RTF: a head (font table, colour table, paragraph set-up)
// rebuilt from the font name and the colour table, and a body that grows by one piece per call
// and loses its oldest line once it is longer than TruncSize. The view shows head, body, CR LF
// and "\par }". Offsets given as "absolute" count every character ever appended since the last
// Reset, so a view can tell which part of the body it has shown already.
class ChatDocument {
public:
    static constexpr int kColorSlots = 101;
    static constexpr qint32 kDefaultTruncSize = 1024 * 1024;

    ChatDocument();

    // Name of the document's only font.
    QString FontName;
    // Limit of the body's length in characters.
    qint32 TruncSize = kDefaultTruncSize;

    // Empty body, 1 MiB limit, "Tahoma", the 16 IRC colours.
    void Reset();
    // Puts a colour (&HBBGGRR) into the next free slot; false when all slots are used, and the
    // table stays as it was.
    bool AddColor(quint32 colorValue);
    int colorCount() const { return int(m_colors.size()); }
    quint32 color(int slot) const { return m_colors.at(slot); }

    // Rebuilds the head from FontName and the colour table.
    void UpdateHead();
    const QString& head() const { return m_head; }

    void append(const QString& rtf);
    QString body() const;
    qsizetype bodyLength() const { return m_body.size() - m_dropped; }
    // Head, body, CR LF and "\par }": the whole document as the view shows it.
    QString document() const;

    qint64 bodyStart() const { return m_base + m_dropped; }
    qint64 bodyEnd() const { return m_base + m_body.size(); }
    // The body from an absolute offset on (from the body's start when the offset was cut away).
    QString bodyFrom(qint64 absolute) const;
    // The same without a copy; valid until the body next changes.
    QStringView bodyViewFrom(qint64 absolute) const;

    // Where a line ends: "\par" and CR LF. Truncation cuts through the first of them.
    static QStringView lineEnd();
    // Where the first line end in `text` from `from` on begins; -1 when there is none.
    static qsizetype findLineEnd(QStringView text, qsizetype from = 0);
    // When the body is longer than TruncSize and holds a line end, cuts it through the first
    // one and returns true (bodyStart() is then where the cut ended); otherwise false.
    bool truncate();

    // The RTF of one coloured piece of plain text (RTF colour index `color`), with a paragraph
    // break after it when `changeLine` is true.
    static QString lineRtf(quint8 color, const QString& text, bool changeLine);

private:
    QList<quint32> m_colors;
    QString m_head;
    QString m_headFont; // what the head was built from
    qsizetype m_headColors = 0;
    QString m_body;
    qsizetype m_dropped = 0; // characters at the front of m_body already cut away
    qint64 m_base = 0;       // absolute offset of m_body's first character
};

} // namespace telvora
