#include "platform/ui/RtfReader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string_view>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSet>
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

struct WordEntry {
    std::string_view name;
    Word word;
};

// Sorted by name: a control word is looked up by a binary search over its letters, without
// building a string or hashing one for every word of every line.
const std::vector<WordEntry>& wordTable() {
    static const std::vector<WordEntry> table = [] {
        std::vector<WordEntry> t = {
            {"rtf", Word::Rtf},
            {"ansicpg", Word::Ansicpg},
            {"deff", Word::Deff},
            {"fonttbl", Word::Fonttbl},
            {"colortbl", Word::Colortbl},
            {"f", Word::F},
            {"fs", Word::Fs},
            {"red", Word::Red},
            {"green", Word::Green},
            {"blue", Word::Blue},
            {"plain", Word::Plain},
            {"par", Word::Par},
            {"line", Word::Line},
            {"tab", Word::Tab},
            {"b", Word::B},
            {"i", Word::I},
            {"ul", Word::Ul},
            {"ulnone", Word::Ulnone},
            {"strike", Word::Strike},
            {"cf", Word::Cf},
            {"highlight", Word::Highlight},
            {"cb", Word::Cb},
            {"uc", Word::Uc},
            {"u", Word::U},
            {"pict", Word::Pict},
            {"pngblip", Word::Pngblip},
            {"jpegblip", Word::Jpegblip},
            {"picw", Word::Picw},
            {"pich", Word::Pich},
            {"picwgoal", Word::Picwgoal},
            {"pichgoal", Word::Pichgoal},
            {"picscalex", Word::Picscalex},
            {"picscaley", Word::Picscaley},
            {"bin", Word::Bin},
            {"field", Word::Field},
            {"fldinst", Word::Fldinst},
            {"fldrslt", Word::Fldrslt},
            {"shppict", Word::Shppict},
            {"emdash", Word::Emdash},
            {"endash", Word::Endash},
            {"bullet", Word::Bullet},
            {"lquote", Word::Lquote},
            {"rquote", Word::Rquote},
            {"ldblquote", Word::Ldblquote},
            {"rdblquote", Word::Rdblquote},
        };
        for (const char* w :
             {"wmetafile", "emfblip", "macpict", "dibitmap", "wbitmap", "pmmetafile"})
            t.push_back({w, Word::OtherBlip});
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
            t.push_back({w, Word::SkipDest});
        std::sort(t.begin(), t.end(),
                  [](const WordEntry& a, const WordEntry& b) { return a.name < b.name; });
        return t;
    }();
    return table;
}

constexpr int kMaxWordLength = 32;
constexpr int kMaxDigits = 10;

// The word a control word's letters name, in any letter case; Unknown for any other.
Word wordOf(QStringView letters) {
    if (letters.size() > kMaxWordLength)
        return Word::Unknown;
    char lower[kMaxWordLength];
    for (qsizetype i = 0; i < letters.size(); ++i)
        lower[i] = char(letters[i].unicode() | 0x20); // ASCII letters only reach here
    const std::string_view key(lower, size_t(letters.size()));
    const auto& table = wordTable();
    const auto it =
        std::lower_bound(table.begin(), table.end(), key,
                         [](const WordEntry& e, std::string_view k) { return e.name < k; });
    return it != table.end() && it->name == key ? it->word : Word::Unknown;
}

// Picture data by character: the value of a hexadecimal digit, blanks to be skipped, or
// anything else.
constexpr int kBlank = -1;
constexpr int kNotHex = -2;
constexpr std::array<signed char, 128> kHexDigits = [] {
    std::array<signed char, 128> t{};
    for (int c = 0; c < 128; ++c) {
        if (c >= '0' && c <= '9')
            t[c] = char(c - '0');
        else if (c >= 'a' && c <= 'f')
            t[c] = char(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            t[c] = char(c - 'A' + 10);
        else if (c == ' ' || (c >= 0x09 && c <= 0x0d))
            t[c] = kBlank;
        else
            t[c] = kNotHex;
    }
    return t;
}();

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
        forgetFormats();
        cursor.reset();
        resources.clear();
    }

    // ---- output ----

    // Formats already built for the current tables: a chat line uses a handful again and again.
    std::vector<std::pair<Props, QTextCharFormat>> formats;
    quint64 formatsBuilt = 0; // changes whenever the formats are forgotten

    void forgetFormats() {
        formats.clear();
        ++formatsBuilt;
    }

    QTextCharFormat formatOf(const Props& p) {
        for (const auto& [props, format] : formats) {
            if (props == p)
                return format;
        }
        if (formats.size() >= 64)
            forgetFormats();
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

    // One cursor for all output: a cursor at the end stays there as text is added, so it costs
    // neither a new cursor nor a walk to the end for every run of text.
    std::optional<QTextCursor> cursor;

    QTextCursor& endCursor() {
        if (!cursor || cursor->isNull())
            cursor.emplace(document);
        if (!cursor->atEnd())
            cursor->movePosition(QTextCursor::End);
        return *cursor;
    }

    // The format of the picture shown last, and what it was built from.
    struct ImageFormat {
        QString name;
        int width;
        int height;
        Props props;
        quint64 formatsBuilt;
        QTextImageFormat format;
    };
    std::optional<ImageFormat> lastImage;

    // Picture resources already in the document, by name.
    QSet<QString> resources;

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

    void emitChar(QChar c) { emitText(QStringView(&c, 1)); }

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
            // A document that was emptied has lost its resources as well.
            if (document->isEmpty())
                resources.clear();
            if (!resources.contains(name)) {
                document->addResource(QTextDocument::ImageResource, QUrl(name), image);
                resources.insert(name);
            }
            // The same emoticon line after line: its format is built once.
            const Props& p = top().props;
            if (!lastImage || lastImage->name != name || lastImage->width != width ||
                lastImage->height != height || !(lastImage->props == p) ||
                lastImage->formatsBuilt != formatsBuilt) {
                QTextImageFormat f;
                f.merge(formatOf(p));
                f.setName(name);
                f.setWidth(width);
                f.setHeight(height);
                lastImage = ImageFormat{name, width, height, p, formatsBuilt, f};
            }
            endCursor().insertImage(lastImage->format);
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
            emitText(QStringView(&c, 1));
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
    // short path straight into the data; anything else goes through pictureHex, which judges
    // and reports it.
    // The hex text of the picture met last, when it came in one run (as a chat line's emoticon
    // does), and of the one being read: the same text again gives the same bytes, and a
    // comparison costs less than reading it digit by digit.
    QString lastPictureHex;
    QString firstPictureRun;
    int pictureRuns = 0;

    void pictureHexRun(QStringView run) {
        if (pictureRuns++ == 0 && pictureData.isEmpty() && pendingNibble < 0 && !pictureBad) {
            if (!lastPictureHex.isEmpty() && run == QStringView(lastPictureHex)) {
                pictureData = lastPictureData;
                firstPictureRun = lastPictureHex;
                return;
            }
            firstPictureRun = run.toString();
        }
        const qsizetype room = kMaxPictureBytes - pictureData.size();
        qsizetype used = pictureData.size();
        pictureData.resize(used + qMin(room, run.size() / 2 + 1));
        const qsizetype limit = pictureData.size();
        // The common case in locals: pairs of digits straight into the data.
        int nibble = pendingNibble;
        char* out = pictureData.data();
        const char16_t* p = run.utf16();
        const char16_t* const end = p + run.size();
        while (p != end && !pictureBad) {
            const char16_t u = *p++;
            const int v = u < 0x80 ? kHexDigits[u] : kNotHex;
            if (v >= 0) {
                if (nibble < 0) {
                    nibble = v;
                    continue;
                }
                if (used < limit && used < kMaxPictureBytes) {
                    out[used++] = char(nibble * 16 + v);
                    nibble = -1;
                    continue;
                }
            } else if (v == kBlank) {
                continue;
            }
            // Anything else (a character that is no digit, or the size limit) is judged and
            // reported by pictureHex.
            pictureData.truncate(used);
            pendingNibble = nibble;
            pictureHex(QChar(u));
            nibble = pendingNibble;
            used = pictureData.size();
            pictureData.resize(limit);
            out = pictureData.data();
        }
        pendingNibble = nibble;
        pictureData.truncate(used);
    }

    struct Picture {
        QImage image;
        QString error;
        QString name; // the document resource, named by the SHA-1 of the data
    };
    // By their data: a repeated picture costs a hash lookup, not a digest, on every line.
    QHash<QByteArray, Picture> pictures;
    // The picture met last: the same emoticon line after line costs one comparison of its
    // bytes, not a hash of them.
    QByteArray lastPictureData;
    Picture lastPicture;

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
        const bool wholeBytes = pendingNibble < 0;
        const bool oneRun = pictureRuns == 1;
        QByteArray data = std::move(pictureData);
        pictureData.clear();
        pendingNibble = -1;
        pictureKind = PictureKind::None;
        pictureBad = false;
        if (bad || (kind != PictureKind::Png && kind != PictureKind::Jpeg))
            return; // other picture kinds cannot be shown here and are left out quietly
        // Emoticons come back on line after line: decode each picture once.
        if (lastPictureData.isNull() || lastPictureData != data) {
            auto found = pictures.constFind(data);
            if (found == pictures.constEnd()) {
                if (pictures.size() >= 64)
                    pictures.clear();
                const QByteArray hash =
                    QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
                Picture decoded = decodePicture(data, kind);
                decoded.name = QStringLiteral("rtfpict:") + QString::fromLatin1(hash);
                found = pictures.insert(data, decoded);
            }
            lastPicture = *found;
            lastPictureData = data;
        }
        if (oneRun && wholeBytes)
            lastPictureHex = firstPictureRun;
        else
            lastPictureHex.clear();
        const Picture* known = &lastPicture;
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
            forgetFormats(); // the tables may have grown while the group was read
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

    void controlWord(Word w, bool hasParam, int param, bool starred) {
        if (expectRtf) {
            expectRtf = false;
            if (w != Word::Rtf) {
                notRtf();
                return;
            }
            started = true;
            return;
        }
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
            forgetFormats();
            break;
        case Word::Fonttbl:
            fonts.clear();
            forgetFormats();
            setDest(Dest::FontTable);
            break;
        case Word::Colortbl:
            colours.clear();
            forgetFormats();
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
            emitChar(QChar(QChar::LineSeparator));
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
                emitChar(QChar(char16_t(unit)));
            skipFallback = g.uc;
            break;
        }
        case Word::Pict:
            setDest(Dest::Picture);
            pictureKind = PictureKind::None;
            pictureData.clear();
            pictureRuns = 0;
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
            emitChar(QChar(0x2014));
            break;
        case Word::Endash:
            emitChar(QChar(0x2013));
            break;
        case Word::Bullet:
            emitChar(QChar(0x2022));
            break;
        case Word::Lquote:
            emitChar(QChar(0x2018));
            break;
        case Word::Rquote:
            emitChar(QChar(0x2019));
            break;
        case Word::Ldblquote:
            emitChar(QChar(0x201C));
            break;
        case Word::Rdblquote:
            emitChar(QChar(0x201D));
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
            controlWord(Word::Unknown, false, 0, false); // a control symbol is never the rtf word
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

    // Offsets into the piece being read (before the characters carried over from the last
    // piece) at which the caller wants to know the length, and where those lengths go.
    std::span<const qsizetype> marks;
    std::span<qsizetype> markLengths;
    size_t nextMark = 0;
    qsizetype markShift = 0;

    // Where the token read last began, and the length before it: a reading split inside a
    // token would have carried the token over to the next piece.
    qsizetype tokenStart = 0;
    qsizetype tokenStartLength = 0;

    // The reading has reached `i`, the start of a token (or the end of the piece).
    void passMarks(qsizetype i) {
        while (nextMark < marks.size() && marks[nextMark] + markShift <= i) {
            const qsizetype at = marks[nextMark] + markShift;
            markLengths[nextMark++] = at > tokenStart && at < i ? tokenStartLength : length;
        }
        tokenStart = i;
        tokenStartLength = length;
    }

    // Where a run of text must stop so that a mark inside it sees the text before it.
    qsizetype runEnd(qsizetype n) const {
        return nextMark < marks.size() ? qMin(n, marks[nextMark] + markShift) : n;
    }

    // Reads `in` from the start. When `more` says another piece may follow and this one ends
    // inside a control word, `carry` keeps the word's start for the next piece.
    void scan(QStringView in, bool more) {
        const qsizetype n = in.size();
        qsizetype i = 0;
        while (i < n) {
            passMarks(i);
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
                    const qsizetype stop = runEnd(n);
                    while (j < stop) {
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
                    carry = in.mid(i).toString();
                    return;
                }
                ++i;
                continue;
            }
            const QChar next = in.at(i + 1);
            if (next == QLatin1Char('\'')) {
                if (i + 3 >= n && more) {
                    carry = in.mid(i).toString();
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
                        carry = QStringLiteral("\\*") + in.mid(j).toString();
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
                carry = in.mid(i).toString();
                return;
            }
            i += used;
        }
    }

    // Reads the control word at `at` (a backslash and a letter); the number of characters
    // used, or -1 when the piece ends before the word does.
    qsizetype controlWordAt(QStringView in, qsizetype at, bool more, bool starred) {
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
        const QStringView name = in.mid(at + 1, nameEnd - at - 1);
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
            controlWord(wordOf(name), hasParam, int(value), starred);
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

bool RtfReader::append(QStringView rtf) {
    return append(rtf, {}, {});
}

bool RtfReader::append(QStringView rtf, std::span<const qsizetype> marks,
                       std::span<qsizetype> lengths) {
    d->error.clear();
    d->keepOpen = true;
    QString joined;
    QStringView in = rtf;
    d->markShift = d->carry.size();
    if (!d->carry.isEmpty()) {
        joined = d->carry;
        joined += rtf;
        in = joined;
        d->carry.clear();
    }
    d->marks = marks.first(qMin(marks.size(), lengths.size()));
    d->markLengths = lengths;
    d->nextMark = 0;
    d->tokenStart = 0;
    d->tokenStartLength = d->length;
    // One change for the view's layout instead of one per run of text.
    if (d->document)
        d->endCursor().beginEditBlock();
    d->scan(in, true);
    d->flushRun();
    d->passMarks(in.size());
    d->marks = {};
    d->markLengths = {};
    if (d->document)
        d->endCursor().endEditBlock();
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
    d->forgetFormats();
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
