#pragma once

#include <QCheckBox>
#include <QStringList>

#include "platform/widgets/FieldLink.h"

namespace qv::widgets {

// A Boolean field, or a text field holding one of two texts ("S"/"N"). The texts may list
// several accepted values separated by ";" ("S;Sim"); the first one is written.
class DbCheckBox : public QCheckBox, public DataAware {
    Q_OBJECT
public:
    explicit DbCheckBox(QWidget* parent = nullptr);
    explicit DbCheckBox(const QString& text, QWidget* parent = nullptr);

    void setValueChecked(const QString& values);
    QString valueChecked() const { return m_checked.join(QLatin1Char(';')); }
    void setValueUnchecked(const QString& values);
    QString valueUnchecked() const { return m_unchecked.join(QLatin1Char(';')); }
    // A null field shows partly checked (else unchecked).
    void setAllowGrayed(bool on) {
        m_allowGrayed = on;
        m_link->reload();
    }
    bool allowGrayed() const { return m_allowGrayed; }
    bool isReadOnly() const { return m_readOnly; }

protected:
    void nextCheckState() override;

private:
    void load(db::Field* f);
    void store(db::Field& f);
    QStringList m_checked{QStringLiteral("True")};
    QStringList m_unchecked{QStringLiteral("False")};
    bool m_allowGrayed = false;
    bool m_readOnly = true;
};

}  // namespace qv::widgets
