/*
 * Maps registry-style key paths onto RegistryStore sections by stripping leading separators, so
 * "\Components" and "Components" name the same section. Values are stored as text. get turns the
 * text back into a 32-bit number whenever the type asked for is not Text and the text parses;
 * otherwise the text itself comes back.
 */
#include "platform/registry/HostRegistry.h"

namespace platform {

HostRegistry::HostRegistry() : m_store(RegistryStore::open(applicationName())) {}

HostRegistry::HostRegistry(std::shared_ptr<RegistryStore> store) : m_store(std::move(store)) {}

QString HostRegistry::sectionOf(const QString& keyPath) {
    QString section = keyPath;
    // Strips any mix of leading backslashes and slashes, so "\X" and "/X" both become "X";
    // separators further in stay.
    while (section.startsWith(QLatin1Char('\\')) || section.startsWith(QLatin1Char('/')))
        section.remove(0, 1);
    return section;
}

QVariant HostRegistry::get(const QString& keyPath, const QString& valueName, int valueType) const {
    const QString section = sectionOf(keyPath);
    if (!m_store->contains(section, valueName))
        return {};
    const QString text = m_store->read(section, valueName);
    if (valueType == Text)
        return text;
    bool ok = false;
    // Both Stored and Number try a number: "  42 " yields 42, while "4.2" or a value beyond 32
    // bits comes back as text.
    const qint32 number = text.trimmed().toInt(&ok);
    return ok ? QVariant(number) : QVariant(text);
}

bool HostRegistry::set(const QString& keyPath, const QString& valueName, const QVariant& value,
                       int valueType) {
    // Number stores a 64-bit decimal, so a value written above the 32-bit range reads back from
    // get as text.
    const QString text =
        valueType == Number ? QString::number(value.toLongLong()) : value.toString();
    return m_store->write(sectionOf(keyPath), valueName, text);
}

bool HostRegistry::remove(const QString& keyPath, const QString& valueName) {
    return m_store->remove(sectionOf(keyPath), valueName);
}

QStringList HostRegistry::subkeys(const QString& keyPath) const {
    return m_store->subsections(sectionOf(keyPath));
}

bool HostRegistry::keyExists(const QString& keyPath) const {
    const QString section = sectionOf(keyPath);
    // A case-insensitive match of the section itself, or of any section below it after a
    // backslash, so "A" matches "a\B" but not "AB".
    for (const QString& name : m_store->sections())
        if (name.compare(section, Qt::CaseInsensitive) == 0 ||
            name.startsWith(section + QLatin1Char('\\'), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace platform
