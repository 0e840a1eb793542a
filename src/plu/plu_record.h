#pragma once
// The article record DatiPlu and its operations on the current counter's
// PLU table: load, save with the change mask, clear, delete and the search
// for a free code. The editor, the verify window and the imports share the
// mask positions defined here.
#include <QList>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>

namespace qz {

namespace db { class Cursor; }

// Positions (1-based) of the 30-character change mask CampiModificati.
enum PosizioneMaschera : int {
    MASK_DESCRIZIONE1 = 1,
    MASK_DESCRIZIONE2 = 2,
    MASK_FLGPREZZO = 3,
    MASK_CODMER = 4,
    MASK_PREZZO = 5,
    MASK_REPARTO = 6,
    MASK_TARA = 7,
    MASK_MODOVEN = 8,
    MASK_SCONTO = 9,
    MASK_NUMTASTO = 10,
    MASK_TESTOGENERICO = 11,
    MASK_GGSCAD = 12,
    MASK_MODOSCAD = 13,
    MASK_FORMATOBCR = 14,
    MASK_IDTRACCIABILITA = 15,
    MASK_IDRICETTA = 16,
    MASK_IDETICHETTA = 17,
    MASK_IDNUTRIZIONALI = 18,
    MASK_LOTTO = 19,
    MASK_TIPOLOTTO = 20,
    MASK_TIPOBCR = 21,
    MASK_GLASSATURA = 22,
    MASK_GLASSATURATIPO = 23,
    MASK_NUMEROANI = 24
};
constexpr int LUNGHEZZA_MASCHERA = 30;
// Longest description the scales take.
constexpr int LUNGHEZZA_DESCRIZIONE = 26;
// Highest code the editor accepts, and the bound of the free-code search.
constexpr int16_t CODICE_PLU_MAX = 2000;
constexpr int16_t CODICE_PLU_RICERCA_MAX = 3000;

// Highest price and tare: beyond them a single-precision column no longer
// keeps every cent, every gram.
constexpr double PREZZO_PLU_MAX = 99999.99;
constexpr double TARA_PLU_MAX = 9999999;

// A value of an article that every write checks (the editor's save, the
// quick price change, both imports): the range its editor field takes, or
// the width of its text column.
struct LimitePlu {
    const char* colonna;    // the PLU_ column
    const char* etichetta;  // the field's caption
    int campo;              // the editor's field TXT(campo)
    double minimo, massimo; // a number's range
    int larghezza;          // a text's column width; 0 for a number
    bool suInvio;           // the editor checks it also when the field is accepted
};
// The checked values in the editor's order of fields; the recipe's range
// ends at Setting.NUM_RICETTE.
QList<LimitePlu> LIMITI_PLU();

// Checks the values of one article as a write would store them, by PLU
// column (a number, or a text for a text column; a column missing from
// `valori` is not written and not checked). The first value refused is
// returned after its message: CONTROLLA_VALORE's range message, or
// "Testo troppo lungo!" with the column's width. A window that shows no
// field for it names the article's code in `articolo`: the message then
// opens with the article and the field's caption.
std::optional<LimitePlu> CONTROLLA_PLU(const QVariantMap& valori, int articolo = 0);

// Thirty "0" / thirty "1".
QString mascheraVuota();
QString mascheraPiena();
// The change mask a save starts from on the cursor's current row: its marks
// not yet sent (FlgVariato 1 and a well-formed mask), else thirty "0".
// Every writer adds its own marks to it, so none drops another's.
QString mascheraInSospeso(const db::Cursor& riga);

// The text stored in a description column: one blank for an empty text,
// the first 26 characters of a longer one, otherwise unchanged.
QString NORMALIZZA_TESTO(const QString& testo);

// Loads article `cod` of Archivio.PLU into DatiPlu, or the new-article
// defaults when it has no row (nothing is written). flgNuovo tells which.
// An empty column reads as an empty text or 0, so that such a row still
// opens and can be corrected.
void CARICA_PLU(int16_t cod, bool& flgNuovo);

// Writes DatiPlu: a new row (mask thirty "1") when flgNuovo, else the row of
// DatiPlu.Cod, located by its code, with "1" at each field that this save
// changes. FlgVariato becomes 1. An empty FormatoBCR or Lotto becomes "0"
// in the record too. A refused write (a code that already has a row, an
// article whose row has gone) throws qz::db::Error and leaves the table as
// it was.
void SALVA_PLU(bool flgNuovo);

// Empties DatiPlu (FlgPrezzo 0, all numbers 0, texts empty).
void AZZERA_DATIPLU();

// Deletes the row of DatiPlu.Cod; nothing when it has none. DatiPlu stays.
void ELIMINA_PLU();

// The first code from `inizio` up to 3000 that has no row; 0 when none.
// `attesa` runs after each code that has a row (the window's events).
int16_t TROVA_CODICE_PLU(int16_t inizio, const std::function<void()>& attesa = {});

// Number of rows of the current counter's PLU table (0 when not open).
int CONTA_RIGHE_PLU();

// One row of the article list, its columns as stored.
struct RigaListaPlu {
    qint64 cod = 0;
    QString nome;
    float prezzo = 0;
    double eti = 0;
    QString barcode;
    qint64 tasto = 0;
};
// The rows of the current counter's PLU table in code order, read in one
// go: the caller may yield to other windows while it shows them.
QList<RigaListaPlu> LEGGI_LISTA_PLU();

// The lines the list print leaves in STAMPE for the report: emptied, then
// written one at a time.
void SVUOTA_STAMPE();
void AGGIUNGI_RIGO_STAMPE(const QString& rigo);

// The list print: one 82-character line per list row, and the header.
QString RIGA_STAMPA_PLU(const QString& codice, const QString& nome, const QString& prezzo,
                        const QString& eti, const QString& barcode, const QString& tasto);
QString INTESTAZIONE_STAMPA_PLU();

} // namespace qz
