#pragma once

#include <QString>

#include "data/DatabaseBackup.h"
#include "platform/system/Part.h"

class QImage;
class QLabel;

namespace qv::db {
class Dataset;
}

// The picture-file dialog of FotoClick (AbrirFotoDialog).
struct TOpenPictureDialog {
    QString Title = QStringLiteral("Abrir foto do arquivo...");
    QString Filter =
        QStringLiteral("Arquivos de Imagem|*.bmp; *.jpg|Bitmaps (*.bmp)|*.bmp|JPG (*.jpg)|*.jpg");
    QString DefaultExt = QStringLiteral("bmp");
    QString FileName;  // the file chosen last; cleared after each choice
};

// Members of the operations form that belong to the utilities.
class CompUtilities : public qv::Part<CompUtilities>, public qv::data::DatabaseBackup {
public:
    CompUtilities() : qv::Part<CompUtilities>(this) {}
    virtual ~CompUtilities() = default;

    // The automatic backup: a consistent copy of the database zipped into
    // data folder + "Backups/QuarvelBackUp" + weekday (1 Sunday .. 7 Saturday) + ".zip", under
    // the database's bare file name, replacing the archive of that weekday only once the new one
    // is complete and its copy passes the engine's integrity check with the key. The folder and
    // the archive are private to their owner. False when no archive was written (the reason is in
    // SaveBackUpError and SaveBackUpFalha); the previous archive of the weekday is then left as it
    // was, and no copy is left in the temporary folder.
    bool SaveBackUp();
    QString SaveBackUpError;
    enum class FalhaBackup { Nenhuma, Pasta, Banco, Disco, Gravacao, Verificacao };
    FalhaBackup SaveBackUpFalha = FalhaBackup::Nenhuma;
    // The sentence that tells the user why the last automatic backup was not written.
    QString SaveBackUpMensagem() const;
    // SaveBackUp, and a failure told to the user. A database that cannot be read is told only
    // with avisaBancoIlegivel (at start the opening of the database tells it).
    bool SaveBackUpComAviso(bool avisaBancoIlegivel) override;

    // ---- pictures
    TOpenPictureDialog AbrirFotoDialog;
    // A picture for a record, from a picture file. The table, when given, goes into Edit first; a
    // bitmap is stretched to 100 x 100 when PictureSize is set, any other picture is kept at its
    // size. Imagem is a data-aware picture (the picture goes into its field) or a plain label.
    // Returns the chosen file name; empty for a cancel or a file that cannot be used.
    QString FotoClick(qv::db::Dataset* Table, QLabel* Imagem, TOpenPictureDialog& OpenPictureDialog,
                      bool PictureSize);
};
