#pragma once
// What the two PLU import windows ("GESTIONE ARTICOLI") share: a staging
// table shown in a grid of nine columns, edited cell by cell from the
// keyboard, rows marked with "SI" and "NO", the file choice, the count and
// the deletion of the list. Each window adds its reader and its import.
//
// Reading and importing are all-or-nothing: a file that cannot be read
// leaves the staged list as it was, and an import that fails writes no PLU.
#include <QByteArray>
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

    // The lines of a text file (fromTextFile): each ends at CR LF, LF or
    // CR; false when it cannot be read.
    static bool leggiRighe(const QString& percorso, QStringList& righe);
    // The records of a CSV file, ";" between the fields: a field in double
    // quotes may hold ";", line ends and doubled quotes, and the quotes are
    // not part of its value. False when the file cannot be read or a quote
    // is left open at its end.
    static bool leggiCsv(const QString& percorso, QList<QStringList>& record);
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
    // Writes every staged row, all or nothing; false when the write failed.
    bool sostituisciStaging(const QStringList& campi, const QList<QVariantList>& righe);
    // Whether a staged row becomes a PLU: its mark exactly 1, its code
    // above 0.
    static bool daImportare(const QVariant& segno, const QVariant& cod);
    // Writes the articles into the counter's PLU table in one transaction,
    // each marked as wholly changed. Throws db::Error, and nothing is written.
    static void scriviArticoli(const QList<Articolo>& articoli);

    QString tabella_;

private:
    bool tasto(QKeyEvent* k);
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
};

// A regional-format number (QLocale(): group separators, decimal
// separator), as the invoicing program writes it; the caller checked it
// with IsNumeric.
double numeroRegionale(const QString& testo);

} // namespace qz
