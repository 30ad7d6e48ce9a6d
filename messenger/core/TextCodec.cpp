/*
 * Decodes bytes as UTF-8, falling back to Windows-1253 on any decoding error, and encodes as
 * UTF-8. Lines are split on LF or CR LF and joined with CR LF. writeLines goes through QSaveFile,
 * so the file is replaced only on commit.
 */
#include "messenger/core/TextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/ui/Cp1253.h"

namespace telvora {

using platform::ui::Cp1253;

QString TextCodec::decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return Cp1253::decode(bytes);
}

QString TextCodec::decodeIrcLine(const QByteArray& bytes, bool cut) {
    // Short lines the server did not mark as cut take the plain decode path; only cut or
    // full-length lines may end in a truncated character.
    if (!cut && bytes.size() < IrcLineLimit)
        return decode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // A decoder that keeps its state holds a character cut at the end back without an error.
    QStringDecoder cutShort(QStringDecoder::Utf8);
    // For a 510-byte line ending in the first byte of a two-byte letter, the stateless decoder
    // fails. This one keeps that byte pending without an error, so the head plus U+FFFD is
    // returned.
    const QString head = cutShort.decode(bytes);
    if (!cutShort.hasError())
        return head + QChar(QChar::ReplacementCharacter);
    return Cp1253::decode(bytes);
}

QStringList TextCodec::splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        if (lf < 0)
            break;
        qsizetype end = lf;
        // Only a CR just before the LF is removed: "a\r\nb\n" gives "a" and "b", while "a\rb\n"
        // keeps its CR.
        if (end > start && text.at(end - 1) == QLatin1Char('\r'))
            --end;
        lines << text.mid(start, end - start);
        start = lf + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QString TextCodec::joinLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

bool TextCodec::readFile(const QString& path, QString* text) {
    text->clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *text = decode(f.readAll());
    return true;
}

bool TextCodec::writeLines(const QString& path, const QStringList& lines) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = encode(joinLines(lines));
    if (f.write(bytes) != bytes.size()) {
        // Discards the temporary file so the existing file is left untouched.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace telvora
