#pragma once
// A real database for the link tests: a temporary program folder, a new
// database made by CREADB and opened with APRE_DB (counter 1, scale 1), and
// small writers for the rows the builders read.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "testsupport.h"

namespace qztest {

class ArchivioProva {
public:
    ArchivioProva();
    ~ArchivioProva();
    bool ok() const;

    ProgramFolder cartella;
    ScriptedDomande domande;

    // INSERT with the given columns (names are the test's own constants,
    // values bound).
    void inserisci(const QString& tabella, const QVariantMap& valori);
    // UPDATE tabella SET ... WHERE chiave = valoreChiave.
    void aggiorna(const QString& tabella, const QString& chiave, const QVariant& valoreChiave,
                  const QVariantMap& valori);
    // The current counter's table for a prefix ("PLU_" -> "PLU_001").
    QString tabellaBanco(const QString& prefisso) const;
    // Gives the empty columns of article `cod` the values a new article
    // gets, so that the article editor's load and save take the row.
    void completaPlu(int cod);

    // MESSTX rows as bytes, in queue order.
    QList<QByteArray> coda() const;
    // The trace log's lines (without CR LF).
    QList<QByteArray> righeLogTx() const;
};

} // namespace qztest
