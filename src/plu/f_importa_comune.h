#pragma once
// What the two PLU import windows ("GESTIONE ARTICOLI") share: a staging
// table shown in a grid of nine columns, edited cell by cell from the
// keyboard, rows marked with "SI" and "NO", the file choice, the count and
// the deletion of the list. Each window adds its reader and its import.
//
// Reading and importing are all-or-nothing: a file that cannot be read
// leaves the staged list as it was, and an import that fails writes no PLU.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <cstdint>
#include <functional>

#include "finestra_plu_base.h"

class QPushButton;
class QTableWidget;

namespace qz {

class ImportaPluBase : public FinestraPluBase {
    Q_OBJECT
public:
    // How a grid column is edited and written back to its staging column.
    enum class Tipo { Id, Numero, Testo, Prezzo };
    enum class Filtro { Nessuno, Cifre, CifreVirgola, Testo, Barcode, Importa };
    enum class Formato { Testo, Numero, Prezzo };
    struct Colonna {
        const char* intestazione;
        int larghezza;       // twips
        const char* campo;   // staging column
        Tipo tipo;
        Filtro filtro;
        Formato formato;
        int lunghezza;       // text columns: the column's width
    };

    ~ImportaPluBase() override;

    // The grid of both imports; the fifth and the seventh column are each
    // file's own.
    static QList<Colonna> colonneArticoli(const Colonna& quinta, const Colonna& settima);

    QTableWidget* LISTA() const { return lista_; }
    QPushButton* BT(int i) const { return bt_.at(size_t(i)); }
    int NumRighe() const { return numRighe_; }
    // The status line's name of the file the staged list was read from.
    QString FileLista() const;

    // The commands, as the buttons run them.
    void leggiFile();
    void importa();
    void cancellaLista();
    void segna(bool si);
    // Fills the grid from the staging table, and counts its rows.
    void RIEMPI_LISTA();
    void CONTA_RIGHE();
    // Stores the text of a cell into its staged row and paints it yellow.
    void COMMIT_CELLA(int riga, int colonna);

    // A text file read one line at a time, so that the memory a reading
    // takes does not grow with the file. Its encoding is decided once for
    // the whole file, as fromTextFile decides it (a byte-order mark dropped,
    // UTF-8 when every line is UTF-8, else Windows-1252), and every line is
    // given with its accents composed (NFC).
    class FileTesto {
    public:
        // False, with the reason, when the path is no file that can be read.
        bool apri(const QString& percorso, QString& motivo);
        // The next line and what ended it (CR LF, LF, CR, or "" for the
        // last line of a file without a final line end); false at the end
        // of the file and on a failure (motivo() then says why).
        bool riga(QString& testo, QString* fine = nullptr);
        // The number of the line riga() gave last, from 1.
        qint64 numero() const { return numero_; }
        QString motivo() const { return motivo_; }

    private:
        bool rigaByte(QByteArray& linea, QByteArray& fine);
        bool riempi();
        QFile file_;
        QByteArray buffer_;
        qsizetype posizione_ = 0;
        bool finito_ = false;
        bool utf8_ = false;
        qint64 numero_ = 0;
        QString motivo_;
    };
    // The next record of a CSV file, ";" between the fields: a field in
    // double quotes may hold ";", line ends and doubled quotes, and the
    // quotes are not part of its value. *riga is the line the record starts
    // on. False at the end of the file and on a failure (a quote left open,
    // a read error), with the reason in `motivo`.
    static bool recordCsv(FileTesto& file, QStringList& campi, qint64* riga, QString& motivo);
    // The reason a text read from a file cannot be staged: a character
    // Windows-1252 cannot hold (the scales could not show it), or more
    // characters than its column takes. "" when it fits.
    static QString testoNonAmmesso(const QString& testo, int larghezza);
    // "Riga n, colonna: " before the reason of a refused field.
    static QString inRiga(qint64 riga, const char* colonna, const QString& motivo);
    // The refusal of a file with more articles than a list can hold.
    static QString troppeRighe(int massimo);
    // A text as it is staged: every control character becomes a blank.
    static QString senzaControlli(QString testo);
    // A text without the blanks that pad it to its column's width.
    static QString senzaRiempimento(const QString& testo);
    // The refusal of a text longer than its column.
    static QString troppoLungo(int larghezza);

protected:
    ImportaPluBase(const QString& nome, const QString& tabella, const QList<Colonna>& colonne,
                   QWidget* parent);
    // One marked staged row: its Id and the PLU columns it writes, by name
    // ("Cod" among them).
    struct Articolo {
        int id;
        QVariantMap colonne;
    };

    // Replaces the staged rows with the file's; false when the file is bad
    // (nothing changed then), with the reason in `motivo` when there is one
    // to tell.
    virtual bool leggiNelloStaging(const QString& percorso, QString& motivo) = 0;
    // The staged rows marked for import (FlgImporta 1, Cod above 0) as the
    // PLU rows they make, in Id order. Throws db::Error.
    virtual QList<Articolo> articoliSegnati() = 0;

    bool eventFilter(QObject* o, QEvent* e) override;

    const Colonna& colonna(int c) const { return colonne_.at(c); }
    QPushButton* bottoneSostituisci() const { return bt_[2]; }
    // The text of a grid cell.
    QString cella(int riga, int colonna) const;
    void impostaCella(int riga, int colonna, const QString& testo);
    // Whether the text, committed into grid column `colonna`, fits its
    // staging column; when not and `avvisa`, the user is told the limit.
    bool valoreAmmesso(int colonna, const QString& testo, bool avvisa = true) const;
    // Writes every staged row, all or nothing; false when the write failed
    // (the database's reason is then told by leggiFile, not taken for a
    // fault of the file).
    bool sostituisciStaging(const QStringList& campi, const QList<QVariantList>& righe);
    // Whether a staged row becomes a PLU: its mark exactly 1, its code
    // above 0.
    static bool daImportare(const QVariant& segno, const QVariant& cod);
    // Another QZ on the same database shares the staging table. The window
    // acts only on the list it shows: true while the table still holds it;
    // otherwise the user is told, and the grid shows the table's list.
    bool listaPropria();
    // Writes the articles into the counter's PLU table in one transaction,
    // each marked as wholly changed. Throws db::Error, and nothing is written.
    static void scriviArticoli(const QList<Articolo>& articoli);

    QString tabella_;

private:
    bool tasto(QKeyEvent* k);
    bool listaInvariata();
    QList<QVariantList> righeStaging(const QString& dove = QString(), const QVariantList& valori = {}) const;
    QVariant versioneDatabase() const;
    // Puts the current cell on the staged row `id`, in the grid column of
    // the PLU column (the code's when the grid does not show it).
    void mostraCella(int id, const QString& colonna);
    bool accetta(int colonna, QChar c) const;
    QString mostra(const Colonna& c, const QVariant& v) const;

    QList<Colonna> colonne_;
    QTableWidget* lista_ = nullptr;
    std::array<QPushButton*, 6> bt_{};
    int numRighe_ = 0;
    QLabel* fileLista_ = nullptr;
    QString erroreStaging_;
    // The staged rows as the grid shows them, in Id order, and the
    // database's change count when they were last found unchanged.
    QList<QVariantList> mostrate_;
    QVariant versione_;
};

// A regional-format number (QLocale(): group separators, decimal
// separator), as the invoicing program writes it; the caller checked it
// with IsNumeric.
double numeroRegionale(const QString& testo);

} // namespace qz
