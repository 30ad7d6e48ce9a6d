#pragma once

#include <QString>

// Small path and number helpers the whole messenger shares. None of them can fail, none touches
// the disk.
namespace telvora::modBasicIO {

// A byte count as text: up to 1024 the whole number and " b"; above, divided by 1024 until it is
// 1024 or less (at most to Gb), with two decimals in the user's number format and " Kb", " Mb"
// or " Gb". 1024 -> "1024 b", 1025 -> "1.00 Kb", 1048576 -> "1,024.00 Kb" (locale grouping).
QString FormatBit(qint32 bytes);

// One part of a file path: 0 the file name, 1 the folder with its trailing separator, 2 the
// first component (the drive of a Windows path, empty for an absolute Linux path), 3 the
// extension without its dot (the whole name when it has none); any other part gives "".
// Both "/" and "\" separate components, so names from Windows peers split as well as ours.
// A path without a separator is returned whole for parts 0 to 2.
QString SplitFile(const QString& path, int part);

// The folder path with a trailing separator ("/") added when it does not end with one ("/" or
// "\"). Build every messenger file path as FixPath(folder) + relative name.
QString FixPath(const QString& path);

// The first character and every character after white space (blank, tab, line break, form
// feed) or NUL in upper case, every other in lower case: "dj MIKE" -> "Dj Mike".
QString ProperCase(const QString& text);
// ProperCase for a name the IRC server compares: only the letters A to Z and a to z change.
// Servers map case for those alone (CASEMAPPING ascii, rfc1459), so "#Ελληνικά" stays the
// channel the server knows, where ProperCase would make it "#ελληνικά", another channel there.
QString ProperCaseAscii(const QString& text);
// A channel name as the IRC server compares it: A to Z folded to a to z, nothing else. Two names
// are the same channel there exactly when their keys are equal ("#Radio" and "#RADIO" are;
// "#Ελληνικά" and "#ελληνικά" are two channels).
QString IrcNameKey(const QString& name);
// Whether two names are one channel on the server (their IrcNameKey keys are equal).
bool SameIrcName(const QString& a, const QString& b);

// The leading number of a text, as settings and list files store numbers: leading blanks
// skipped, an optional sign, digits and an optional fraction; 0 when the text has none.
double LeadingNumber(const QString& text);

} // namespace telvora::modBasicIO
