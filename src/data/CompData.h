#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/system/Part.h"

class QWidget;

// Members of the operations form that belong to the database and the registers.
class CompData : public qv::Part<CompData> {
public:
    CompData();
    virtual ~CompData() = default;

    // ---- scrambled texts
    // ListValid: the first line is the scrambling key (a whole number; its low 8 bits count).
    QStringList ListValid;
    // The texts kept scrambled, by index; read them through CryptText().
    QStringList CryptMSG;
    static constexpr int kCryptDBPassword = 77;  // the database password (default of Config/DBKey)

    // Scrambles or unscrambles: each character's low byte b becomes (key - b - 1) mod 256, as a
    // Latin-1 character. Applying it twice gives the text back.
    QString EnDecryptString(const QString& text) const;
    QString CryptText(int index) const;

    // ---- closing the database
    // Switches the notices off, stops and joins the worker threads, removes this workstation
    // from REDEUSERS and closes the database.
    void FechaBD();

    // ---- repair progress (the events of TDM.IBD forward here)
    void IBDxBeforeRepair();
    void IBDxRepairProgress(int percent, bool& continueRepair);
    void IBDxAfterRepair();
};
