#pragma once
// "IMPORTA PLU DA DANEA": reads an invoicing program's article file into
// IMPORTAPLU, numbers the keys of the 60 lowest codes, lets the user
// correct (also with "Sostituisci") and mark the rows, and turns the marked
// ones into PLUs of the current counter, matching the category by name.
#include <QList>
#include <QVariantList>

#include "f_importa_comune.h"

namespace qz {

class F_IMPORTAPLU_DANEA : public ImportaPluBase {
    Q_OBJECT
public:
    explicit F_IMPORTAPLU_DANEA(QWidget* parent = nullptr);

    // The staged rows of an article file (Id, Cod, Descrizione1, Prezzo,
    // Categoria, Reparto, Barcode, ModoVEN, GGScad, NumTasto, FlgImporta),
    // keys numbered; lines that are not articles are passed over, texts
    // lose their trailing blanks. False when the file cannot be read, holds
    // no article or a value does not fit its column (a text too long: the
    // line and the reason in `motivo`).
    static bool LEGGI_ARTICOLI(const QString& percorso, QList<QVariantList>& righe, QString* motivo = nullptr);

    // "Sostituisci" on the current cell.
    void sostituisci();

protected:
    bool leggiNelloStaging(const QString& percorso, QString& motivo) override;
    QList<Articolo> articoliSegnati() override;
};

} // namespace qz
