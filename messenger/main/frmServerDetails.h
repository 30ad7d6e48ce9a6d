#pragma once

#include <optional>

#include <QDialog>

#include "messenger/core/ServerEntry.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace telvora {

// The "Details" window of the settings page: one server entry's fields, for viewing and editing.
class frmServerDetails : public QDialog {
    Q_OBJECT
public:
    explicit frmServerDetails(QWidget* parent = nullptr);

    void load(const ServerEntry& entry);
    // Checks the fields; false (with a box saying why) when the entry cannot be used.
    bool confirm();
    // The entry as the fields stand.
    ServerEntry entry() const;

    // Shows the window modally; the edited entry on OK, nothing on Cancel.
    static std::optional<ServerEntry> Display(const ServerEntry& entry, QWidget* parent = nullptr);

    QLineEdit* txtHost() const { return m_host; }
    QSpinBox* txtPort() const { return m_port; }
    QLineEdit* txtSysChannel() const { return m_sysChannel; }
    QLineEdit* txtSysChannelKey() const { return m_sysChannelKey; }
    QLineEdit* txtLocationPart() const { return m_locationPart; }
    QCheckBox* chkLocationBefore() const { return m_locationBefore; }
    QLineEdit* txtNickPrefix() const { return m_nickPrefix; }
    QLineEdit* txtFixedNick() const { return m_fixedNick; }

private:
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_sysChannel;
    QLineEdit* m_sysChannelKey;
    QLineEdit* m_locationPart;
    QCheckBox* m_locationBefore;
    QLineEdit* m_nickPrefix;
    QLineEdit* m_fixedNick;
};

} // namespace telvora
