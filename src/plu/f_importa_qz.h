#pragma once
// "IMPORTA PLA DA ALTRO QZ": reads another installation's PLU export
// (EXPPLU.CSV) into IMPORTADAQZ, lets the user correct and mark the rows,
// and copies the marked ones into the current counter's PLU table.
#include <QList>
#include <QVariantList>

#include "f_importa_comune.h"

namespace qz {

class F_IMPORTAPLU : public ImportaPluBase {
    Q_OBJECT
public:
    explicit F_IMPORTAPLU(QWidget* parent = nullptr);

    // The staged rows of an export file (the staging columns in table
    // order, FlgImporta last); empty lines are passed over, texts lose the
    // blanks the export pads them with. False at the first bad line (with
    // the line and the reason in `motivo` for a text too long), or when the
    // file cannot be read or holds no header line.
    static bool LEGGI_ESPORTAZIONE(const QString& percorso, QList<QVariantList>& righe,
                                   QString* motivo = nullptr);

protected:
    bool leggiNelloStaging(const QString& percorso, QString& motivo) override;
    QList<Articolo> articoliSegnati() override;
};

} // namespace qz
