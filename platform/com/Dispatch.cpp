/*
 * Calls members, reads and writes properties and connects signals by name through Qt's meta-object
 * data. call scans the public, non-signal methods with the matching name and argument count, from
 * the highest index down. It scores each one by converting every argument; the worst argument sets
 * the score, and the lowest score wins. The converted values stay in storage, QGenericArguments
 * point into it for invoke, and reference parameters are copied back afterwards. SignalRelay is a
 * bare QObject that takes the first method index past its own as a slot and wraps the raw signal
 * arguments in QVariants.
 */
#include "platform/com/Dispatch.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include <QMetaMethod>
#include <QMetaObject>

namespace platform::com {

namespace {

// qstricmp ignores ASCII case, so "init" finds Init.
bool sameName(const QByteArray& a, const char* b) {
    return qstricmp(a.constData(), b) == 0;
}

// How well an argument fits a parameter: an exact type beats a variant parameter, which beats
// a conversion, so that overloads get the member written for the argument's type.
enum Fit { Exact = 0, AsVariant = 1, Converted = 2, NoFit = 3 };

// Converts `in` to the parameter's type; storage keeps the value alive for the call.
Fit convertArg(const QVariant& in, QMetaType type, QVariant& storage) {
    // The argument goes in as it is, ranked below Exact so a typed overload wins: for a string,
    // Title(QString) beats Title(QVariant).
    if (type.id() == QMetaType::QVariant) {
        storage = in;
        return AsVariant;
    }
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        // Only an object, or Nothing, goes into an object parameter: anything else would reach
        // the member as a null pointer.
        const bool nothing = !in.isValid() || in.metaType().id() == QMetaType::Nullptr;
        if (!nothing && !in.metaType().flags().testFlag(QMetaType::PointerToQObject))
            return NoFit;
        QObject* o = nothing ? nullptr : qvariant_cast<QObject*>(in);
        // The object must inherit the parameter's class: a plain QObject is refused for a QWidget*
        // parameter.
        if (o && type.metaObject() && !o->metaObject()->inherits(type.metaObject()))
            return NoFit;
        // Built with the parameter's own pointer type, so data() points at a pointer of exactly
        // that type.
        storage = QVariant(type, &o);
        // For Nothing, an object overload (AsVariant) beats one taking a default value such as an
        // int (Converted).
        return o ? Exact : AsVariant;
    }
    storage = in;
    if (!storage.isValid()) {
        // An invalid argument becomes the type's default value, e.g. 0 for int.
        storage = QVariant(type);
        return Converted;
    }
    if (storage.metaType() == type)
        return Exact;
    // convert rewrites storage in place: the QString "12" becomes 12 for an int, while "x" fails
    // and drops the candidate.
    return storage.convert(type) ? Converted : NoFit;
}

// The parameter's value type; a non-const reference parameter (an in-out argument) has no
// meta type of its own and is resolved through its type name.
QMetaType valueType(const QMetaMethod& m, int p, bool* byRef) {
    *byRef = false;
    const QMetaType t = m.parameterMetaType(p);
    // A type that is not registered and not a reference stays invalid, and the caller ranks it
    // NoFit.
    if (t.isValid())
        return t;
    QByteArray typeName = m.parameterTypeName(p);
    if (!typeName.endsWith('&'))
        return t;
    // "QString&" loses its '&' and resolves to QString; a reference to an unregistered type still
    // gives an invalid type.
    typeName.chop(1);
    *byRef = true;
    return QMetaType::fromName(typeName);
}

CallResult call(QObject* target, const char* name, const QVariantList& args, QVariantList* out) {
    CallResult r;
    if (!target) {
        r.error = QStringLiteral("no object");
        return r;
    }
    // QMetaMethod::invoke takes at most ten arguments.
    if (args.size() > 10) {
        r.error = QStringLiteral("too many arguments");
        return r;
    }
    const QMetaObject* mo = target->metaObject();
    // The best fitting member of that name and arity; among equals the most derived one.
    QMetaMethod m;
    Fit best = NoFit;
    std::vector<QVariant> storage;
    std::vector<QMetaType> types;
    std::vector<bool> byRef;
    // From the highest index down, the subclass's members come first; the scan stops at the first
    // Exact candidate.
    for (int i = mo->methodCount() - 1; i >= 0 && best != Exact; --i) {
        const QMetaMethod candidate = mo->method(i);
        if (candidate.access() != QMetaMethod::Public ||
            candidate.methodType() == QMetaMethod::Signal ||
            candidate.methodType() == QMetaMethod::Constructor)
            continue;
        if (!sameName(candidate.name(), name) || candidate.parameterCount() != args.size())
            continue;

        std::vector<QVariant> cStorage(size_t(args.size()));
        std::vector<QMetaType> cTypes(size_t(args.size()));
        std::vector<bool> cByRef(size_t(args.size()));
        Fit fit = Exact;
        // One NoFit ends the inner loop, since the candidate cannot be chosen.
        for (int p = 0; p < args.size() && fit != NoFit; ++p) {
            bool ref = false;
            cTypes[size_t(p)] = valueType(candidate, p, &ref);
            cByRef[size_t(p)] = ref;
            const Fit f = cTypes[size_t(p)].isValid()
                              ? convertArg(args.at(p), cTypes[size_t(p)], cStorage[size_t(p)])
                              : NoFit;
            fit = std::max(fit, f);
        }
        // A later candidate needs a strictly better fit, so on a tie the first one seen, the most
        // derived, stays.
        if (fit >= best)
            continue;
        best = fit;
        m = candidate;
        storage = std::move(cStorage);
        types = std::move(cTypes);
        byRef = std::move(cByRef);
    }
    if (best != NoFit) {
        std::array<QGenericArgument, 10> ga{};
        // QGenericArgument keeps only a pointer to the type name: the names must outlive invoke.
        std::array<QByteArray, 10> typeNames;
        for (int p = 0; p < args.size(); ++p) {
            QVariant& v = storage[size_t(p)];
            const bool isVariant = types[size_t(p)].id() == QMetaType::QVariant;
            typeNames[size_t(p)] = m.parameterTypeName(p);
            // A QVariant parameter gets the QVariant itself; any other gets a pointer to the
            // converted value inside it.
            ga[size_t(p)] = QGenericArgument(typeNames[size_t(p)].constData(),
                                             isVariant ? static_cast<const void*>(&v) : v.data());
        }
        QVariant ret;
        QGenericReturnArgument gr;
        // A void or unregistered return type leaves gr empty, and the value is dropped. Otherwise
        // ret is set to the return type so its buffer can receive the value.
        if (m.returnMetaType().isValid() && m.returnMetaType().id() != QMetaType::Void) {
            if (m.returnMetaType().id() == QMetaType::QVariant) {
                gr = QGenericReturnArgument("QVariant", &ret);
            } else {
                ret = QVariant(m.returnMetaType());
                gr = QGenericReturnArgument(m.returnMetaType().name(), ret.data());
            }
        }
        // DirectConnection runs the member on the calling thread, whatever thread target lives in.
        const bool invoked = m.invoke(target, Qt::DirectConnection, gr, ga[0], ga[1], ga[2], ga[3],
                                      ga[4], ga[5], ga[6], ga[7], ga[8], ga[9]);
        if (!invoked) {
            r.error = QStringLiteral("%1 could not be called").arg(QLatin1String(name));
            return r;
        }
        r.ok = true;
        r.value = ret;
        // out is the caller's list, the same size as args, so each by-reference slot receives what
        // the member left in storage.
        if (out) {
            for (int p = 0; p < args.size(); ++p) {
                if (byRef[size_t(p)])
                    (*out)[p] = storage[size_t(p)];
            }
        }
        return r;
    }
    // Also reached when members of that name exist but no argument list fits.
    r.error = QStringLiteral("%1 has no member %2 taking %3 argument(s)")
                  .arg(QLatin1String(mo->className()), QLatin1String(name))
                  .arg(args.size());
    return r;
}

} // namespace

CallResult callByName(QObject* target, const char* name, const QVariantList& args) {
    return call(target, name, args, nullptr);
}

CallResult callByNameInOut(QObject* target, const char* name, QVariantList& args) {
    const QVariantList in = args;
    return call(target, name, in, &args);
}

QVariant propertyByName(const QObject* target, const char* name, bool* found) {
    if (found)
        *found = false;
    if (!target)
        return {};
    const QMetaObject* mo = target->metaObject();
    // Properties are searched from index 0, so base-class properties come first and the first name
    // match is used.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (qstricmp(p.name(), name) == 0) {
            if (found)
                *found = true;
            // found is true even when the read gives an invalid value.
            return p.read(target);
        }
    }
    return {};
}

bool setPropertyByName(QObject* target, const char* name, const QVariant& value) {
    if (!target)
        return false;
    const QMetaObject* mo = target->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // The first name match ends the search; a read-only property or a refused write gives
        // false.
        if (qstricmp(p.name(), name) == 0)
            return p.isWritable() && p.write(target, value);
    }
    return false;
}

namespace {

// Receives any signal and hands its arguments on as variants.
class SignalRelay : public QObject {
public:
    SignalRelay(QObject* parent, QMetaMethod signal, std::function<void(const QVariantList&)> h)
        : QObject(parent), m_signal(signal), m_handler(std::move(h)) {}

    // The base call handles QObject's own methods and returns id minus their count, so id 0 is the
    // index connectByName connected to.
    int qt_metacall(QMetaObject::Call call, int id, void** argv) override {
        id = QObject::qt_metacall(call, id, argv);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id == 0) {
            QVariantList args;
            for (int p = 0; p < m_signal.parameterCount(); ++p) {
                bool byRef = false;
                // argv[0] is the return slot, so parameter p is at argv[p + 1]; each value is
                // copied into its QVariant.
                args << QVariant(valueType(m_signal, p, &byRef), argv[p + 1]);
            }
            m_handler(args);
        }
        return id - 1;
    }

private:
    QMetaMethod m_signal;
    std::function<void(const QVariantList&)> m_handler;
};

} // namespace

bool connectByName(QObject* source, const char* signalName,
                   std::function<void(const QVariantList&)> handler, QObject* context) {
    if (!source || !context)
        return false;
    const QMetaObject* mo = source->metaObject();
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        // Only the first signal of that name in index order is connected, so a base-class signal
        // comes before a subclass overload.
        if (m.methodType() != QMetaMethod::Signal || !sameName(m.name(), signalName))
            continue;
        // The relay is a child of context, so it and its connection go when context is destroyed;
        // each call makes a new relay.
        auto* relay = new SignalRelay(context, m, std::move(handler));
        // SignalRelay has no Q_OBJECT, so its methodCount is QObject's and the next index is the
        // one qt_metacall sees as id 0.
        const int slotIndex = relay->metaObject()->methodCount();
        return QMetaObject::connect(source, i, relay, slotIndex, Qt::DirectConnection);
    }
    return false;
}

} // namespace platform::com
