/*
 * Builds the fixed bookmark list for the tray menu. Two helpers turn UTF-8 literals into Bookmark
 * values: entries carry an address and an icon number, and headers carry a dash-prefixed caption
 * with no address. The list function strings these together in menu order.
 */
#include "host/shell/Bookmarks.h"

namespace ardovan {

namespace {

// fromUtf8 keeps non-ASCII captions intact. isDefault stays false unless a caller passes true, and
// in the list below only one entry does.
Bookmark entry(const char* caption, const char* address, int icon, bool isDefault = false) {
    return {Bookmark::Kind::Entry, QString::fromUtf8(caption), QString::fromUtf8(address), icon,
            isDefault};
}

// The caption gets a leading "-", so header("News") yields "-News". A header has an empty address
// and icon -1, the same value Bookmark uses by default.
Bookmark header(const char* caption) {
    return {Bookmark::Kind::Header, QStringLiteral("-") + QString::fromUtf8(caption), QString(), -1,
            false};
}

} // namespace

QList<Bookmark> trayBookmarks() {
    // Each header comes before the entries it groups. The separator is written out directly
    // because no helper builds one, and it also has "-" as its caption and no address.
    return {
        entry("Corvane Network", "http://www.corvane.net/", 16),
        entry("Corvane Forum", "http://forum.corvane.net/", 16),
        header("Search"),
        entry("Google", "http://www.google.com/", 12),
        entry("Wikipedia", "http://www.wikipedia.org/", 12),
        entry("DuckDuckGo", "http://duckduckgo.com/", 12),
        entry("Yahoo!", "http://www.yahoo.com/", 12),
        entry("Bing", "http://www.bing.com/", 12),
        entry("Internet Archive", "http://archive.org/", 12),
        entry("OpenStreetMap", "http://www.openstreetmap.org/", 12),
        header("News"),
        entry("BBC News", "http://news.bbc.co.uk/", 12),
        entry("Reuters", "http://www.reuters.com/", 12),
        entry("Slashdot", "http://slashdot.org/", 12),
        entry("Ars Technica", "http://arstechnica.com/", 12),
        header("Wireless"),
        entry("Wi-Fi Alliance", "http://www.wi-fi.org/", 14),
        entry("IEEE 802.11", "http://www.ieee802.org/11/", 14),
        entry("Freifunk", "http://freifunk.net/", 14),
        entry("OpenWrt", "http://openwrt.org/", 14),
        header("Software"),
        entry("Debian", "http://www.debian.org/", 14),
        entry("Qt", "http://www.qt.io/", 14),
        entry("SourceForge", "http://sourceforge.net/", 14),
        header("Chat"),
        entry("IRC Help", "http://www.irchelp.org/", 12),
        entry("ngIRCd", "http://ngircd.barton.de/", 12),
        {Bookmark::Kind::Separator, QStringLiteral("-"), QString(), -1, false},
        entry("Ardovan Home", "http://www.corvane.net/ardovan/", 16, true),
        entry("Lindevar City", "http://www.lindevar.net/", 16),
    };
}

} // namespace ardovan
