#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QWidget;

// Late binding by member name: the contracts that cross deliverables (Init, Title, Emotion,
// Broadcast, ...) are called by name on whatever object the other side created. A missing
// member or an argument that does not convert is a failed call, never a crash.
namespace platform::com {

struct CallResult {
    bool ok = false;
    QVariant value;   // the member's return value, invalid for void
    QString error;
};

// Calls the public slot or Q_INVOKABLE method `name` (case-insensitive) taking args.size()
// parameters. Arguments convert to the parameter types; QObject* parameters take the object
// held by the QVariant when it is of the parameter's class.
CallResult callByName(QObject* target, const char* name, const QVariantList& args = {});
// The same for members with in-out parameters (non-const references, such as
// `Broadcast(QString& Data)`): when the call succeeds, those arguments in `args` are replaced by
// what the member left in them; on failure `args` is unchanged.
CallResult callByNameInOut(QObject* target, const char* name, QVariantList& args);

// Reads a property by name (case-insensitive); an invalid QVariant when there is none.
QVariant propertyByName(const QObject* target, const char* name, bool* found = nullptr);
bool setPropertyByName(QObject* target, const char* name, const QVariant& value);

// Connects a signal of `source` named `signalName` (any parameter list) to a functor that gets
// the signal's arguments as variants. False when the signal does not exist.
bool connectByName(QObject* source, const char* signalName,
                   std::function<void(const QVariantList&)> handler, QObject* context);

// Convenience: the object wrapped for passing through QVariant arguments.
inline QVariant objectArg(QObject* o) { return QVariant::fromValue(o); }

} // namespace platform::com
