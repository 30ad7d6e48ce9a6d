#pragma once

#include <QString>
#include <QStringList>

#include "messenger/main/ListFileEditor.h"

namespace telvora {

// The known states as the settings page edits them: the records of System/perflix.lst
// ("TAG|Description|Icon"), of which the page shows at most 50.
//
// Lines the page cannot show are kept in their place and written back unchanged: records with
// fewer than three fields or with an icon that is not one of the page's seven pictures, and
// every record after the 50th. Blank lines are dropped. Every other line comes back byte for
// byte unless it was edited.
class KnownStatesEditor : public ListFileEditor {
public:
    static constexpr int MaxStates = 50;
    static constexpr int IconCount = 7;

    KnownStatesEditor();

    // The shown records, 0-based, in file order.
    int KnownStateCount() const { return count(); }
    QString record(int index) const { return line(index); }
    QString tag(int index) const;
    QString description(int index) const;
    // The record's icon number, 1 to IconCount (0 for no record).
    int icon(int index) const;

    // Each returns false and changes nothing when `index` names no record.
    // A new tag: upper-cased; an answer that is empty once cleaned changes nothing.
    bool rename(int index, const QString& answer);
    bool setDescription(int index, const QString& text);
    bool setIcon(int index, int number);
    // Appends "NEW|(Change)|2"; its index, or -1 when 50 records are shown already.
    int add();
    bool remove(int index);

    // A record the page can show and edit.
    static bool isShowable(const QString& record);
    // Typed text as a field can hold it: "|" and line breaks removed.
    static QString clean(const QString& typed);
    static QString newRecord() { return QStringLiteral("NEW|(Change)|2"); }

private:
    bool setField(int index, int field, const QString& value);
};

} // namespace telvora
