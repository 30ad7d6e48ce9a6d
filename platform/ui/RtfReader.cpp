#include "platform/ui/RtfReader.h"

#include <climits>
#include <optional>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include "platform/ui/Cp1253.h"

namespace platform::ui {

namespace {

// What the text of a group is for.
enum class Dest {
    Text,       // shown
    Skip,       // read and dropped
    FontTable,  // font names
    ColorTable, // colour entries
    Picture,    // hex picture data
};

enum class PictureKind { None, Png, Jpeg, Other };

struct Props {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    int fore = 0; // colour table index; 0 is the automatic colour
    int back = 0;

    bool operator==(const Props&) const = default;
};

struct Group {
    Props props;
    Dest dest = Dest::Text;
    int uc = 1;
    bool fontEntry = false; // a group of the font table that names one font
};

enum class Word {
    Unknown,
    Rtf,
    Ansicpg,
    Deff,
    Fonttbl,
    Colortbl,
    F,
    Fs,
    Red,
    Green,
    Blue,
    Plain,
    Par,
    Line,
    Tab,
    B,
    I,
    Ul,
    Ulnone,
    Strike,
    Cf,
    Highlight,
    Cb,
    Uc,
    U,
    Pict,
    Pngblip,
    Jpegblip,
    OtherBlip,
    Picw,
    Pich,
    Picwgoal,
    Pichgoal,
    Picscalex,
    Picscaley,
    Bin,
    Field,
    Fldinst,
    Fldrslt,
    Shppict,
    SkipDest,
    Emdash,
    Endash,
    Bullet,
    Lquote,
    Rquote,
    Ldblquote,
    Rdblquote,
};

const QHash<QString, Word>& words() {
    static const QHash<QString, Word> table = [] {
        QHash<QString, Word> t;
        t.insert(QStringLiteral("rtf"), Word::Rtf);
        t.insert(QStringLiteral("ansicpg"), Word::Ansicpg);
        t.insert(QStringLiteral("deff"), Word::Deff);
        t.insert(QStringLiteral("fonttbl"), Word::Fonttbl);
        t.insert(QStringLiteral("colortbl"), Word::Colortbl);
        t.insert(QStringLiteral("f"), Word::F);
        t.insert(QStringLiteral("fs"), Word::Fs);
        t.insert(QStringLiteral("red"), Word::Red);
        t.insert(QStringLiteral("green"), Word::Green);
        t.insert(QStringLiteral("blue"), Word::Blue);
        t.insert(QStringLiteral("plain"), Word::Plain);
        t.insert(QStringLiteral("par"), Word::Par);
        t.insert(QStringLiteral("line"), Word::Line);
        t.insert(QStringLiteral("tab"), Word::Tab);
        t.insert(QStringLiteral("b"), Word::B);
        t.insert(QStringLiteral("i"), Word::I);
        t.insert(QStringLiteral("ul"), Word::Ul);
        t.insert(QStringLiteral("ulnone"), Word::Ulnone);
        t.insert(QStringLiteral("strike"), Word::Strike);
        t.insert(QStringLiteral("cf"), Word::Cf);
        t.insert(QStringLiteral("highlight"), Word::Highlight);
        t.insert(QStringLiteral("cb"), Word::Cb);
        t.insert(QStringLiteral("uc"), Word::Uc);
        t.insert(QStringLiteral("u"), Word::U);
        t.insert(QStringLiteral("pict"), Word::Pict);
        t.insert(QStringLiteral("pngblip"), Word::Pngblip);
        t.insert(QStringLiteral("jpegblip"), Word::Jpegblip);
        for (const char* w :
             {"wmetafile", "emfblip", "macpict", "dibitmap", "wbitmap", "pmmetafile"})
            t.insert(QString::fromLatin1(w), Word::OtherBlip);
        t.insert(QStringLiteral("picw"), Word::Picw);
        t.insert(QStringLiteral("pich"), Word::Pich);
        t.insert(QStringLiteral("picwgoal"), Word::Picwgoal);
        t.insert(QStringLiteral("pichgoal"), Word::Pichgoal);
        t.insert(QStringLiteral("picscalex"), Word::Picscalex);
        t.insert(QStringLiteral("picscaley"), Word::Picscaley);
        t.insert(QStringLiteral("bin"), Word::Bin);
        t.insert(QStringLiteral("field"), Word::Field);
        t.insert(QStringLiteral("fldinst"), Word::Fldinst);
        t.insert(QStringLiteral("fldrslt"), Word::Fldrslt);
        t.insert(QStringLiteral("shppict"), Word::Shppict);
        // Destinations whose text is never shown; objects and their data above all.
        for (const char* w : {"info",
                              "stylesheet",
                              "header",
                              "headerl",
                              "headerr",
                              "headerf",
                              "footer",
                              "footerl",
                              "footerr",
                              "footerf",
                              "footnote",
                              "annotation",
                              "listtable",
                              "listoverridetable",
                              "revtbl",
                              "rsidtbl",
                              "generator",
                              "xmlnstbl",
                              "themedata",
                              "colorschememapping",
                              "latentstyles",
                              "datastore",
                              "pntext",
                              "pntxta",
                              "pntxtb",
                              "nonshppict",
                              "object",
                              "objdata",
                              "objclass",
                              "result",
                              "filetbl",
                              "private",
                              "template",
                              "datafield",
                              "do",
                              "shp",
                              "bkmkstart",
                              "bkmkend",
                              "txe",
                              "xe",
                              "tc"})
            t.insert(QString::fromLatin1(w), Word::SkipDest);
        t.insert(QStringLiteral("emdash"), Word::Emdash);
        t.insert(QStringLiteral("endash"), Word::Endash);
        t.insert(QStringLiteral("bullet"), Word::Bullet);
        t.insert(QStringLiteral("lquote"), Word::Lquote);
        t.insert(QStringLiteral("rquote"), Word::Rquote);
        t.insert(QStringLiteral("ldblquote"), Word::Ldblquote);
        t.insert(QStringLiteral("rdblquote"), Word::Rdblquote);
        return t;
    }();
    return table;
}

bool isLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

constexpr int kMaxWordLength = 32;
constexpr int kMaxDigits = 10;

} // namespace

struct RtfReader::Private {
    QTextDocument* document = nullptr;

    // Tables of the document head.
    QHash<int, QString> fonts;
    std::vector<std::optional<QColor>> colours;
    int defaultFont = 0;
    bool greek = true; // \'hh bytes are read in the Greek code page, else as Latin-1

    // Reading state.
    std::vector<Group> stack;
    bool started = false;  // the document group and \rtf were seen
    bool finished = false; // the document group closed (whole documents only)
    bool keepOpen = false; // pieces never close the document group
    bool expectRtf = false;
    int overflow = 0; // groups beyond the depth limit, read and dropped
    int skipFallback = 0;
    qsizetype skipBinary = 0;
    QString carry; // an unfinished control word at the end of a piece
    QString error;

    // Font table entry being read.
    int fontNumber = 0;
    QString fontName;
    // Colour table entry being read.
    int red = -1, green = -1, blue = -1;
    bool colourSeen = false;
    // Picture being read.
    PictureKind pictureKind = PictureKind::None;
    QByteArray pictureData;
    int pendingNibble = -1;
    bool pictureBad = false;
    int picW = 0, picH = 0, picWGoal = 0, picHGoal = 0, picScaleX = 100, picScaleY = 100;

    // Output.
    qsizetype length = 0;
    bool pendingBreak = false;
    QString run;
    Props runProps;
    bool runHasProps = false;

    void fail(const QString& why) {
        if (error.isEmpty())
            error = why;
    }

    // Nothing more is read from input that does not open as RTF.
    void notRtf() {
        fail(QStringLiteral("not an RTF document"));
        stack.clear();
        expectRtf = false;
        started = true;
        finished = true;
    }

    Group& top() { return stack.back(); }

    void clearState() {
        fonts.clear();
        colours.clear();
        defaultFont = 0;
        greek = true;
        stack.clear();
        started = false;
        finished = false;
        expectRtf = false;
        overflow = 0;
        skipFallback = 0;
        skipBinary = 0;
        carry.clear();
        length = 0;
        pendingBreak = false;
        run.clear();
        runHasProps = false;
        formats.clear();
    }

    // ---- output ----

    // Formats already built for the current tables: a chat line uses a handful again and again.
    std::vector<std::pair<Props, QTextCharFormat>> formats;

    QTextCharFormat formatOf(const Props& p) {
        for (const auto& [props, format] : formats) {
            if (props == p)
                return format;
        }
        if (formats.size() >= 64)
            formats.clear();
        formats.emplace_back(p, buildFormat(p));
        return formats.back().second;
    }

    QTextCharFormat buildFormat(const Props& p) const {
        QTextCharFormat f;
        const int fontIndex = p.font < 0 ? defaultFont : p.font;
        const auto font = fonts.constFind(fontIndex);
        if (font != fonts.constEnd() && !font->isEmpty())
            f.setFontFamilies({*font});
        f.setFontPointSize(p.halfPoints / 2.0);
        f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(p.italic);
        f.setFontUnderline(p.underline);
        f.setFontStrikeOut(p.strike);
        if (p.fore > 0 && p.fore < int(colours.size()) && colours[p.fore])
            f.setForeground(*colours[p.fore]);
        if (p.back > 0 && p.back < int(colours.size()) && colours[p.back])
            f.setBackground(*colours[p.back]);
        return f;
    }

    QTextCursor endCursor() const {
        QTextCursor c(document);
        c.movePosition(QTextCursor::End);
        return c;
    }

    void flushRun() {
        if (run.isEmpty())
            return;
        if (document)
            endCursor().insertText(run, formatOf(runProps));
        run.clear();
    }

    void materializeBreak() {
        if (!pendingBreak)
            return;
        pendingBreak = false;
        flushRun();
        if (document)
            endCursor().insertBlock();
    }

    void emitText(QStringView text) {
        if (text.isEmpty())
            return;
        materializeBreak();
        const Props& p = top().props;
        if (!runHasProps || !(p == runProps)) {
            flushRun();
            runProps = p;
            runHasProps = true;
        }
        run += text;
        length += text.size();
    }

    void emitBreak() {
        materializeBreak();
        flushRun();
        pendingBreak = true;
        length += 1;
    }

    void emitImage(const QString& name, const QImage& image, int width, int height) {
        materializeBreak();
        flushRun();
        if (document) {
            document->addResource(QTextDocument::ImageResource, QUrl(name), image);
            QTextImageFormat f;
            f.merge(formatOf(top().props));
            f.setName(name);
            f.setWidth(width);
            f.setHeight(height);
            endCursor().insertImage(f);
        }
        length += 1;
    }

    // ---- text ----

    void text(QChar c) {
        if (skipFallback > 0) {
            --skipFallback;
            return;
        }
        switch (top().dest) {
        case Dest::Text:
            emitText(QString(c));
            break;
        case Dest::FontTable:
            if (c == QLatin1Char(';')) {
                fonts.insert(fontNumber, fontName.trimmed());
                fontName.clear();
            } else {
                fontName += c;
            }
            break;
        case Dest::ColorTable:
            if (c == QLatin1Char(';')) {
                if (colourSeen)
                    colours.emplace_back(QColor(qMax(red, 0), qMax(green, 0), qMax(blue, 0)));
                else
                    colours.emplace_back(std::nullopt);
                red = green = blue = -1;
                colourSeen = false;
            }
            break;
        case Dest::Picture:
            pictureHex(c);
            break;
        case Dest::Skip:
            break;
        }
    }

    void pictureHex(QChar c) {
        if (c.isSpace() || pictureBad)
            return;
        const int v = hexValue(c);
        if (v < 0) {
            pictureBad = true;
            fail(QStringLiteral("picture data holds a character that is not hexadecimal"));
            return;
        }
        if (pendingNibble < 0) {
            pendingNibble = v;
            return;
        }
        if (pictureData.size() >= kMaxPictureBytes) {
            pictureBad = true;
            fail(QStringLiteral("picture is larger than %1 bytes").arg(kMaxPictureBytes));
            return;
        }
        pictureData.append(char(pendingNibble * 16 + v));
        pendingNibble = -1;
    }

    // A run of picture data at once: the common characters (hex digits, ASCII blanks) take a
    // short path; anything else goes through pictureHex, which judges and reports it.
    void pictureHexRun(QStringView run) {
        pictureData.reserve(pictureData.size() + run.size() / 2 + 1);
        for (const QChar c : run) {
            if (pictureBad)
                return;
            const char16_t u = c.unicode();
            int v;
            if (u >= '0' && u <= '9')
                v = u - '0';
            else if (u >= 'a' && u <= 'f')
                v = u - 'a' + 10;
            else if (u >= 'A' && u <= 'F')
                v = u - 'A' + 10;
            else if (u == ' ' || (u >= 0x09 && u <= 0x0d))
                continue;
            else {
                pictureHex(c);
                continue;
            }
            if (pendingNibble < 0) {
                pendingNibble = v;
            } else if (pictureData.size() >= kMaxPictureBytes) {
                pictureHex(c); // reports the size
            } else {
                pictureData.append(char(pendingNibble * 16 + v));
                pendingNibble = -1;
            }
        }
    }

    struct Picture {
        QImage image;
        QString error;
        QString name; // the document resource, named by the SHA-1 of the data
    };
    // By their data: a repeated picture costs a hash lookup, not a digest, on every line.
    QHash<QByteArray, Picture> pictures;

    static Picture decodePicture(QByteArray& data, PictureKind kind) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, kind == PictureKind::Png ? "png" : "jpeg");
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
            return {QImage(), QStringLiteral("picture cannot be read or is too large"), QString()};
        QImage image;
        if (!reader.read(&image))
            return {QImage(),
                    QStringLiteral("picture cannot be read: %1").arg(reader.errorString()),
                    QString()};
        return {image, QString(), QString()};
    }

    void finishPicture() {
        const PictureKind kind = pictureKind;
        const bool bad = pictureBad;
        QByteArray data = std::move(pictureData);
        pictureData.clear();
        pendingNibble = -1;
        pictureKind = PictureKind::None;
        pictureBad = false;
        if (bad || (kind != PictureKind::Png && kind != PictureKind::Jpeg))
            return; // other picture kinds cannot be shown here and are left out quietly
        // Emoticons come back on line after line: decode each picture once.
        auto known = pictures.constFind(data);
        if (known == pictures.constEnd()) {
            if (pictures.size() >= 64)
                pictures.clear();
            const QByteArray hash =
                QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
            Picture decoded = decodePicture(data, kind);
            decoded.name = QStringLiteral("rtfpict:") + QString::fromLatin1(hash);
            known = pictures.insert(data, decoded);
        }
        if (!known->error.isEmpty()) {
            fail(known->error);
            return;
        }
        const QImage& image = known->image;
        // Twips at 96 dots an inch: 15 to a pixel. In 64 bits: a goal size near the top of the
        // range times the scale does not fit an int.
        const qint64 goalW = picWGoal > 0 ? picWGoal / 15 : image.width();
        const qint64 goalH = picHGoal > 0 ? picHGoal / 15 : image.height();
        const int width = int(
            qBound<qint64>(1, goalW * qBound(1, picScaleX, 1000) / 100, qint64(kMaxPictureSide)));
        const int height = int(
            qBound<qint64>(1, goalH * qBound(1, picScaleY, 1000) / 100, qint64(kMaxPictureSide)));
        emitImage(known->name, image, width, height);
    }

    // ---- groups ----

    void openGroup() {
        if (overflow > 0 || int(stack.size()) >= kMaxDepth) {
            if (overflow == 0)
                fail(QStringLiteral("groups are nested deeper than %1").arg(kMaxDepth));
            ++overflow;
            return;
        }
        skipFallback = 0;
        if (stack.empty()) {
            if (started) {
                fail(QStringLiteral("text after the end of the document"));
                ++overflow;
                return;
            }
            stack.push_back(Group{});
            expectRtf = true;
            return;
        }
        Group g = top();
        g.fontEntry = false;
        if (g.dest == Dest::FontTable) {
            g.fontEntry = true;
            fontName.clear();
        }
        stack.push_back(g);
    }

    void closeGroup() {
        if (overflow > 0) {
            --overflow;
            return;
        }
        skipFallback = 0;
        if (stack.empty()) {
            fail(QStringLiteral("a closing brace without an opening one"));
            return;
        }
        if (stack.size() == 1 && keepOpen) {
            fail(QStringLiteral("a closing brace too many"));
            return;
        }
        const Group closing = top();
        if (closing.dest == Dest::Picture &&
            (stack.size() < 2 || stack[stack.size() - 2].dest != Dest::Picture)) {
            // Shown while its group is still open: the picture group may be the document's
            // own, and nothing would be left to take its format from.
            finishPicture();
            stack.pop_back();
            if (stack.empty()) {
                flushRun();
                finished = true;
            }
            return;
        }
        if (closing.dest == Dest::ColorTable && stack.size() >= 2 &&
            stack[stack.size() - 2].dest != Dest::ColorTable && colourSeen) {
            // A last entry without its semicolon still counts.
            text(QLatin1Char(';'));
        }
        if (closing.dest == Dest::FontTable || closing.dest == Dest::ColorTable)
            formats.clear(); // the tables may have grown while the group was read
        if (closing.fontEntry && !fontName.trimmed().isEmpty()) {
            fonts.insert(fontNumber, fontName.trimmed());
            fontName.clear();
        }
        stack.pop_back();
        if (stack.empty()) {
            flushRun();
            finished = true;
        }
    }

    // ---- control words ----

    void setDest(Dest dest) {
        // Whatever is already dropped stays dropped.
        if (top().dest != Dest::Skip)
            top().dest = dest;
    }

    void controlWord(const QString& name, bool hasParam, int param, bool starred) {
        if (expectRtf) {
            expectRtf = false;
            if (name != QLatin1String("rtf")) {
                notRtf();
                return;
            }
            started = true;
            return;
        }
        const Word w = words().value(name, Word::Unknown);
        if (w != Word::U)
            skipFallback = 0;
        if (w == Word::Bin) {
            // Raw bytes follow; we never write them, so whatever they hold is left out.
            skipBinary = hasParam ? qMax(0, param) : 0;
            if (top().dest == Dest::Picture)
                pictureBad = true;
            return;
        }
        Group& g = top();
        const Dest dest = g.dest;
        if (starred && w != Word::Shppict && w != Word::Fldinst) {
            // An optional destination we do not know is dropped, as the format asks.
            if (w == Word::Unknown || w == Word::SkipDest) {
                setDest(Dest::Skip);
                return;
            }
        }
        if (dest == Dest::Skip)
            return;
        if (dest == Dest::FontTable) {
            if (w == Word::F)
                fontNumber = hasParam ? param : 0;
            return;
        }
        if (dest == Dest::ColorTable) {
            const int v = hasParam ? qBound(0, param, 255) : 0;
            if (w == Word::Red) {
                red = v;
                colourSeen = true;
            } else if (w == Word::Green) {
                green = v;
                colourSeen = true;
            } else if (w == Word::Blue) {
                blue = v;
                colourSeen = true;
            }
            return;
        }
        if (dest == Dest::Picture) {
            picture(w, hasParam ? param : 0);
            return;
        }
        const bool on = !hasParam || param != 0;
        Props& p = g.props;
        switch (w) {
        case Word::Unknown:
        case Word::Rtf:
        case Word::Red:
        case Word::Green:
        case Word::Blue:
        case Word::Pngblip:
        case Word::Jpegblip:
        case Word::OtherBlip:
        case Word::Picw:
        case Word::Pich:
        case Word::Picwgoal:
        case Word::Pichgoal:
        case Word::Picscalex:
        case Word::Picscaley:
        case Word::Field:
        case Word::Fldrslt:
        case Word::Shppict:
            break;
        case Word::Ansicpg:
            greek = !hasParam || param == 1253;
            break;
        case Word::Deff:
            defaultFont = hasParam ? param : 0;
            formats.clear();
            break;
        case Word::Fonttbl:
            fonts.clear();
            formats.clear();
            setDest(Dest::FontTable);
            break;
        case Word::Colortbl:
            colours.clear();
            formats.clear();
            red = green = blue = -1;
            colourSeen = false;
            setDest(Dest::ColorTable);
            break;
        case Word::F:
            p.font = hasParam ? param : 0;
            break;
        case Word::Fs:
            p.halfPoints = hasParam ? qBound(2, param, 3276) : 24;
            break;
        case Word::Plain:
            p = Props{};
            break;
        case Word::Par:
            emitBreak();
            break;
        case Word::Line:
            emitText(QString(QChar(QChar::LineSeparator)));
            break;
        case Word::Tab:
            emitText(QStringLiteral("\t"));
            break;
        case Word::B:
            p.bold = on;
            break;
        case Word::I:
            p.italic = on;
            break;
        case Word::Ul:
            p.underline = on;
            break;
        case Word::Ulnone:
            p.underline = false;
            break;
        case Word::Strike:
            p.strike = on;
            break;
        case Word::Cf:
            p.fore = hasParam ? param : 0;
            break;
        case Word::Highlight:
        case Word::Cb:
            p.back = hasParam ? param : 0;
            break;
        case Word::Uc:
            g.uc = hasParam ? qBound(0, param, 8) : 1;
            break;
        case Word::U: {
            // Negative numbers stand for the upper half of the 16-bit range.
            const int unit = (hasParam ? param : 0) & 0xFFFF;
            skipFallback = 0;
            if (unit >= 0x20 || unit == '\t')
                emitText(QString(QChar(char16_t(unit))));
            skipFallback = g.uc;
            break;
        }
        case Word::Pict:
            setDest(Dest::Picture);
            pictureKind = PictureKind::None;
            pictureData.clear();
            pendingNibble = -1;
            pictureBad = false;
            picW = picH = picWGoal = picHGoal = 0;
            picScaleX = picScaleY = 100;
            break;
        case Word::Bin:
            break;
        case Word::Fldinst:
        case Word::SkipDest:
            setDest(Dest::Skip);
            break;
        case Word::Emdash:
            emitText(QString(QChar(0x2014)));
            break;
        case Word::Endash:
            emitText(QString(QChar(0x2013)));
            break;
        case Word::Bullet:
            emitText(QString(QChar(0x2022)));
            break;
        case Word::Lquote:
            emitText(QString(QChar(0x2018)));
            break;
        case Word::Rquote:
            emitText(QString(QChar(0x2019)));
            break;
        case Word::Ldblquote:
            emitText(QString(QChar(0x201C)));
            break;
        case Word::Rdblquote:
            emitText(QString(QChar(0x201D)));
            break;
        }
    }

    void picture(Word w, int param) {
        switch (w) {
        case Word::Pngblip:
            pictureKind = PictureKind::Png;
            break;
        case Word::Jpegblip:
            pictureKind = PictureKind::Jpeg;
            break;
        case Word::OtherBlip:
            pictureKind = PictureKind::Other;
            break;
        case Word::Picw:
            picW = param;
            break;
        case Word::Pich:
            picH = param;
            break;
        case Word::Picwgoal:
            picWGoal = qMax(0, param);
            break;
        case Word::Pichgoal:
            picHGoal = qMax(0, param);
            break;
        case Word::Picscalex:
            picScaleX = param;
            break;
        case Word::Picscaley:
            picScaleY = param;
            break;
        default:
            break;
        }
    }

    void controlSymbol(QChar c) {
        if (expectRtf) {
            controlWord(QString(c), false, 0, false);
            return;
        }
        switch (c.unicode()) {
        case '\\':
        case '{':
        case '}':
            text(c);
            break;
        case '~':
            text(QChar(0x00A0));
            break;
        case '_':
            text(QChar(0x2011));
            break;
        case '\r':
        case '\n':
            if (top().dest == Dest::Text)
                emitBreak();
            break;
        case '-':
        case '|':
        case ':':
            break;
        default:
            break;
        }
    }

    void hexByte(int byte) {
        if (skipFallback > 0) {
            --skipFallback;
            return;
        }
        const QChar c = greek ? Cp1253::toUnicode(uchar(byte)) : QChar(char16_t(byte));
        // A control character is no text here either, as raw or as \uN.
        if (c.isNull() || (c.unicode() < 0x20 && c != QLatin1Char('\t')))
            return;
        const int saved = skipFallback;
        skipFallback = 0;
        text(c);
        skipFallback = saved;
    }

    // ---- the scanner ----

    // Reads `in` from the start. When `more` says another piece may follow and this one ends
    // inside a control word, `carry` keeps the word's start for the next piece.
    void scan(const QString& in, bool more) {
        const qsizetype n = in.size();
        qsizetype i = 0;
        while (i < n) {
            if (finished) {
                // Only blanks may follow the document.
                for (; i < n; ++i) {
                    if (!in.at(i).isSpace() && in.at(i) != QChar(0)) {
                        fail(QStringLiteral("text after the end of the document"));
                        break;
                    }
                }
                return;
            }
            if (skipBinary > 0) {
                const qsizetype take = qMin<qsizetype>(skipBinary, n - i);
                skipBinary -= take;
                i += take;
                continue;
            }
            const QChar c = in.at(i);
            if (stack.empty() && overflow == 0) {
                if (c == QLatin1Char('{')) {
                    openGroup();
                } else if (!c.isSpace()) {
                    notRtf();
                    return;
                }
                ++i;
                continue;
            }
            if (c == QLatin1Char('{')) {
                if (overflow == 0 && expectRtf) {
                    notRtf();
                    return;
                }
                openGroup();
                ++i;
                continue;
            }
            if (c == QLatin1Char('}')) {
                closeGroup();
                ++i;
                continue;
            }
            if (c != QLatin1Char('\\')) {
                if (overflow == 0 && !expectRtf && skipFallback == 0 &&
                    (top().dest == Dest::Text || top().dest == Dest::Picture)) {
                    // A run of plain characters at once: text of a line, or picture data.
                    qsizetype j = i;
                    while (j < n) {
                        const char16_t u = in.at(j).unicode();
                        if (u == '\\' || u == '{' || u == '}' || (u < 0x20 && u != '\t'))
                            break;
                        ++j;
                    }
                    if (j > i) {
                        if (top().dest == Dest::Text) {
                            emitText(QStringView(in).mid(i, j - i));
                        } else {
                            pictureHexRun(QStringView(in).mid(i, j - i));
                        }
                        i = j;
                        continue;
                    }
                }
                ++i;
                if (overflow > 0)
                    continue;
                if (expectRtf) {
                    notRtf();
                    return;
                }
                const char16_t u = c.unicode();
                if (u == '\r' || u == '\n')
                    continue;
                if (u < 0x20 && u != '\t')
                    continue;
                text(c);
                continue;
            }
            // A backslash: control word, control symbol or hex byte.
            if (i + 1 >= n) {
                if (more) {
                    carry = in.mid(i);
                    return;
                }
                ++i;
                continue;
            }
            const QChar next = in.at(i + 1);
            if (next == QLatin1Char('\'')) {
                if (i + 3 >= n && more) {
                    carry = in.mid(i);
                    return;
                }
                if (expectRtf) {
                    notRtf();
                    return;
                }
                const int hi = i + 2 < n ? hexValue(in.at(i + 2)) : -1;
                const int lo = i + 3 < n ? hexValue(in.at(i + 3)) : -1;
                if (hi < 0 || lo < 0) {
                    if (overflow == 0)
                        fail(QStringLiteral("a \\' escape without two hexadecimal digits"));
                    i += 2;
                    continue;
                }
                if (overflow == 0)
                    hexByte(hi * 16 + lo);
                i += 4;
                continue;
            }
            if (next == QLatin1Char('*')) {
                i += 2;
                // The word that follows names an optional destination.
                qsizetype j = i;
                while (j < n && (in.at(j) == QLatin1Char(' ') || in.at(j) == QLatin1Char('\r') ||
                                 in.at(j) == QLatin1Char('\n')))
                    ++j;
                if (j >= n && more) {
                    carry = QStringLiteral("\\*");
                    return;
                }
                if (j < n && in.at(j) == QLatin1Char('\\') && j + 1 < n && isLetter(in.at(j + 1))) {
                    const qsizetype used = controlWordAt(in, j, more, true);
                    if (used < 0) {
                        carry = QStringLiteral("\\*") + in.mid(j);
                        return;
                    }
                    i = j + used;
                } else if (overflow == 0 && !stack.empty()) {
                    setDest(Dest::Skip);
                }
                continue;
            }
            if (!isLetter(next)) {
                if (overflow == 0)
                    controlSymbol(next);
                i += 2;
                continue;
            }
            const qsizetype used = controlWordAt(in, i, more, false);
            if (used < 0) {
                carry = in.mid(i);
                return;
            }
            i += used;
        }
    }

    // Reads the control word at `at` (a backslash and a letter); the number of characters
    // used, or -1 when the piece ends before the word does.
    qsizetype controlWordAt(const QString& in, qsizetype at, bool more, bool starred) {
        const qsizetype n = in.size();
        qsizetype j = at + 1;
        while (j < n && isLetter(in.at(j)))
            ++j;
        const qsizetype nameEnd = j;
        bool negative = false;
        if (j < n && in.at(j) == QLatin1Char('-') && j + 1 < n && isDigit(in.at(j + 1))) {
            negative = true;
            ++j;
        }
        const qsizetype digitsStart = j;
        while (j < n && isDigit(in.at(j)))
            ++j;
        if (j >= n && more)
            return -1;
        const QString name = in.mid(at + 1, nameEnd - at - 1);
        const qsizetype digits = j - digitsStart;
        bool hasParam = digits > 0;
        qint64 value = 0;
        if (name.size() > kMaxWordLength || digits > kMaxDigits) {
            if (overflow == 0)
                fail(QStringLiteral("a control word that is too long"));
            hasParam = false;
        } else if (hasParam) {
            for (qsizetype k = digitsStart; k < j; ++k)
                value = value * 10 + (in.at(k).unicode() - '0');
            if (negative)
                value = -value;
            value = qBound(qint64(INT_MIN), value, qint64(INT_MAX));
        }
        if (j < n && in.at(j) == QLatin1Char(' '))
            ++j; // the blank that ends a control word belongs to it
        if (overflow == 0)
            controlWord(name.toLower(), hasParam, int(value), starred);
        return j - at;
    }
};

RtfReader::RtfReader(QTextDocument* document) : d(std::make_unique<Private>()) {
    d->document = document;
}

RtfReader::~RtfReader() = default;

bool RtfReader::read(const QString& rtf) {
    if (d->document)
        d->document->clear();
    d->clearState();
    d->error.clear();
    d->keepOpen = false;
    d->scan(rtf, false);
    if (!d->started && d->error.isEmpty())
        d->fail(QStringLiteral("not an RTF document"));
    d->flushRun();
    return d->error.isEmpty();
}

void RtfReader::reset() {
    d->clearState();
    d->error.clear();
}

bool RtfReader::append(const QString& rtf) {
    d->error.clear();
    d->keepOpen = true;
    QString in = d->carry + rtf;
    d->carry.clear();
    // One change for the view's layout instead of one per run of text.
    std::optional<QTextCursor> block;
    if (d->document) {
        block.emplace(d->document);
        block->beginEditBlock();
    }
    d->scan(in, true);
    d->flushRun();
    if (block)
        block->endEditBlock();
    return d->error.isEmpty();
}

bool RtfReader::takeTables(const QString& head) {
    RtfReader other;
    other.append(head);
    if (!other.d->error.isEmpty()) {
        d->error = other.d->error;
        return false;
    }
    d->fonts = other.d->fonts;
    d->colours = other.d->colours;
    d->defaultFont = other.d->defaultFont;
    d->greek = other.d->greek;
    d->formats.clear();
    d->error.clear();
    return true;
}

qsizetype RtfReader::length() const {
    return d->length;
}

int RtfReader::depth() const {
    return int(d->stack.size()) + d->overflow;
}

bool RtfReader::readingText() const {
    return !d->finished && !d->stack.empty() && d->overflow == 0 && d->skipBinary == 0 &&
           d->stack.back().dest == Dest::Text;
}

bool RtfReader::hasPendingBreak() const {
    return d->pendingBreak;
}

void RtfReader::dropPendingBreak() {
    if (d->pendingBreak) {
        d->pendingBreak = false;
        d->length -= 1;
    }
}

QString RtfReader::errorString() const {
    return d->error;
}

} // namespace platform::ui
