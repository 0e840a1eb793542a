#pragma once
// What the stored totals window and the partial totals window share: the
// number texts of their lists, the report's header, row fields and footers,
// the totals CSV file, the save dialog and the opening of an exported file.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include "colori_qt.h"

class QRect;
class QTabWidget;
class QTreeWidget;
class QVariant;
class QWidget;

namespace qz {

// A single-precision figure as it reads in the list: formatted from its own
// seven significant digits ("#0", "#0.00", "#0.000"), the locale's separator.
QString formatoSingolo(float v, const QString& maschera);
// A column sum: `somma` plus `v` as its row shows it (rounded to `decimali`
// places), added in whole hundredths, grams or units so that over thousands
// of rows the footer still matches the rows printed.
double sommaMostrata(double somma, float v, int decimali);

// A left field: the text followed by blanks, cut to `larghezza`.
QString campoSinistro(const QString& testo, int larghezza);
// A right field: blanks in front up to `larghezza`; a longer text stays
// whole (a figure is never cut).
QString campoDestro(const QString& testo, int larghezza);

// A report row built field by field from the designed widths. A figure
// wider than its right field is printed whole after one blank; the fields
// after it take back their designed columns as far as their blanks allow.
class RigaStampa {
public:
    RigaStampa& testo(const QString& t);                     // as it stands
    RigaStampa& sinistro(const QString& t, int larghezza);  // as campoSinistro
    RigaStampa& destro(const QString& t, int larghezza);
    const QString& riga() const { return r_; }
private:
    QString r_;
    int fine_ = 0;   // where the last field was designed to end
};

// The figures of a PLU report row, from the quantity to the discounts
// amount: list columns `primo` to `primo` + 6; the last field is `ultima` wide.
void cifreStampaPlu(RigaStampa& riga, const QStringList& c, int primo, int ultima);

// Report header lines (the labels as left fields).
QString intestazioneStampaPlu();
QString intestazioneStampaOperatori();
// The four footer lines: PLU (kg, net, voids, discounts), operators
// (operations, net, voids, discounts).
std::array<QString, 4> piediStampaPlu(double qta, double netto, double storni, double sconti);
std::array<QString, 4> piediStampaOperatori(double operazioni, double netto, double storni, double sconti);

// Empties STAMPE, writes the lines (all-or-nothing), sets PiedeStampa.Rigo
// 0 to 3 and calls STAMPA_REPORT. A failure is written to the trace log
// under "ERRORE"; nothing is printed then.
void stampaTotali(const QString& titolo, const QString& intestazione, const QStringList& righe,
                  const std::array<QString, 4>& piedi);

// One column of a totals CSV file: its label with the label's width, and
// the width of the values (0: written as they stand).
struct ColonnaCsv {
    const char* etichetta;
    int larghezzaEtichetta;
    int larghezzaValore;
};
// The column sets: PLU (both windows), operators of the stored totals
// (with the day) and operators of the partial totals.
const QList<ColonnaCsv>& colonneCsvPlu();
const QList<ColonnaCsv>& colonneCsvOperatori();
const QList<ColonnaCsv>& colonneCsvParzialiOperatori();

// The label line and one row line, each with CR LF, in Windows-1252. A
// semicolon or a control character inside a value would move the columns
// or break the line, so it becomes a blank.
QByteArray rigaEtichetteCsv(const QList<ColonnaCsv>& colonne);
QByteArray rigaValoriCsv(const QList<ColonnaCsv>& colonne, const QStringList& valori);

// Writes the file (created or emptied): the labels, then one line per row,
// `dopoRiga` after each (it returns false to stop: the window went away).
// Throws db::Error when the file cannot be written.
void scriviCsvTotali(const QString& percorso, const QList<ColonnaCsv>& colonne,
                     const QList<QStringList>& righe, const std::function<bool()>& dopoRiga = {});

// An export of the window `finestra`: writes the file letting events run
// between rows, logs a failure, and while the window is still there offers
// to open the file.
void esportaCsvTotali(QObject* finestra, const QString& percorso, const QList<ColonnaCsv>& colonne,
                      const QList<QStringList>& righe);

// The file an export writes: the path given, or without one TotaliPLU.csv
// (PLU lists) or TotaliOP.csv (operator lists) in the program folder.
QString percorsoCsvTotali(const QString& percorso, bool plu);

// The save dialog of an export: `nome` proposed in the program folder, one
// filter "Csv (*.csv)|*.csv", overwrite confirmation. "" when cancelled.
QString chiediFileCsv(const QString& nome, const QString& titolo);

// "APRO IL FILE ESPORTATO?"; Yes opens the file with its program.
void offriApertura(const QString& percorso);
// Opens a file with the desktop's program for its type; tests install
// their own opener (empty: the desktop's).
using ApriFileTotali = std::function<void(const QString& percorso)>;
void setApriFileTotali(ApriFileTotali apri);

// The texts of a list's rows, column by column, in list order.
QList<QStringList> testiLista(const QTreeWidget* lista);

// Closes a child window: its sub-window when it sits in the main window.
void chiudiFinestraFiglia(QWidget* w);

// Keeps `w`, a control on a page of `scheda`, at `posto`: pixels from the
// tab control's own top-left corner, as the window was designed, whatever
// the height of the tab strip. A control that would reach above the page
// keeps its bottom edge; an empty size keeps the control's own size.
void posizionaInScheda(QTabWidget* scheda, QWidget* w, const QRect& posto);

// A field read from the database: NULL as 0 or "".
float singoloDi(const QVariant& v);
QString testoDi(const QVariant& v);

// Lets pending events run; false when `io` went away meanwhile.
bool cediVivo(const QPointer<QObject>& io);

// The logged failure of a step the caller tells in its own words.
void registraErroreTotali(const QString& testo);
// The failure of a user's action: shown ("ERRORE") and logged.
void mostraErroreTotali(const QString& azione, const QString& motivo);

} // namespace qz
