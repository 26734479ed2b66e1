#pragma once

#include <QObject>

// The report form.
class TListReport : public QObject {
    Q_OBJECT
public:
    explicit TListReport(QObject* parent = nullptr);
    ~TListReport() override;
};
