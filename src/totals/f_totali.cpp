/*
 * Fills one list from VENDPLU or VENDOP and serves print, export and deletion from it. A button
 * click enters through clickBT, and "Ricalcola" copies the boxes into the shared FiltroTotali,
 * from which CALCOLA_TOTALI builds its query. riempi then turns the rows into list texts and adds
 * up somme_. Print and export take their rows from those texts, and the printed footers come from
 * somme_, so a load must have finished before their output means anything. Loading, printing and
 * CSV writing each hold a Lavoro, and the loops that yield stop at once when the window has gone
 * meanwhile.
 */
#include "f_totali.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVariant>

#include "ask.h"
#include "db.h"
#include "state.h"
#include "totali_comune.h"
#include "vb.h"

namespace qz {

namespace {

// Fifteen twips make one pixel, and the division drops any remainder: twips(1725, 75, 1905, 375)
// gives the rectangle 115, 5, 127, 25.
QRect twips(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }

// One list column. Its place in the table is its column number, so the tables below, the cell
// order in riempi and the column numbers used by the prints must change together.
struct Colonna {
    const char* titolo;
    int larghezza; // twips
    bool destra;
};
const Colonna kColonnePlu[] = {
    {"DATA", 1700, false},     {"N. PLU", 1200, false},   {"NOME", 3500, false},    {"QUANTITA'", 1700, true},
    {"OPERAZ.", 1700, true},   {"TOTALE", 1700, true},    {"N.STORNI", 1700, true}, {"TOT.STORNI", 1700, true},
    {"N.SCONTI", 1700, true},  {"TOT.SCONTI", 1700, true}};
// From column 3 on, counts stand at odd places and amounts at even ones; the operator print picks
// its field widths by that alternation.
const Colonna kColonneOperatori[] = {
    {"DATA", 1700, false},    {"N.", 500, false},        {"NOME", 2500, false},      {"OPERAZ.", 1700, true},
    {"TOTALE", 1700, true},   {"N.RESI", 1700, true},    {"TOT.RESI", 1700, true},   {"N.STORNI", 1700, true},
    {"TOT.STORNI", 1700, true}, {"N.SCONTI", 1700, true}, {"TOT.SCONTI", 1700, true}};

// One button. Its place in kPulsanti is the number clickBT receives, which is why "Esci" stays at
// 3 although it sits to the right of "Esporta".
struct Pulsante {
    const char* testo;
    // In pixels already, unlike the label and list positions.
    int sinistra;
    // A pointer to member, so the table stays constant while the colour itself is read from Colori
    // when the window is built.
    int32_t ColoriT::*colore;
};
const Pulsante kPulsanti[5] = {{"Ricalcola", 5, &ColoriT::Colore13},
                               {"Stampa", 175, &ColoriT::Colore14},
                               {"Cancella Venduto", 345, &ColoriT::Colore15},
                               {"Esci", 800, &ColoriT::Colore02},
                               {"Esporta", 520, &ColoriT::Colore07}};

// A filter box: a number gives its nearest 16-bit whole value; anything
// else (a number beyond 16 bits too) no filter, and the box reads "0".
int16_t leggiFiltro(QLineEdit* box)
{
    if (IsNumeric(box->text())) {
        try {
            // 40000 is numeric but above 32767: CInt throws, the empty catch lets control fall
            // through, and the box is reset. A negative number is returned as it is; the query
            // later treats it as no filter.
            return CInt(NumeroLocale(box->text()));
        } catch (const db::Error&) {
        }
    }
    box->setText(QStringLiteral("0"));
    return 0;
}

} // namespace

// Marks the window busy for one action; the buttons wait until it ends.
class F_TOTALI::Lavoro {
public:
    explicit Lavoro(F_TOTALI* w) : w_(w)
    {
        // A count rather than a flag, so that nested jobs release the buttons when the outermost
        // one ends.
        ++w->occupato_;
        w->statoPulsanti();
    }
    ~Lavoro()
    {
        // The window can be deleted while a job yields; the guarded pointer is then null and there
        // is nothing left to release.
        if (!w_)
            return;
        --w_->occupato_;
        w_->statoPulsanti();
    }
    // A copy would lower the count a second time.
    Lavoro(const Lavoro&) = delete;
    Lavoro& operator=(const Lavoro&) = delete;
private:
    QPointer<F_TOTALI> w_;
};

F_TOTALI::F_TOTALI(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("F_TOTALI"));
    // Any Tipo other than VISTA_OPERATORI gives the PLU view. The choice is copied because
    // FiltroTotali is shared and may change while this window is open.
    vista_ = FiltroTotali.Tipo == VISTA_OPERATORI ? int16_t(VISTA_OPERATORI) : int16_t(VISTA_PLU);
    const bool plu = vista_ == VISTA_PLU;

    // 1-2. Caption, size, font and colour.
    setWindowTitle(plu ? QStringLiteral("TOTALI BANCO PER PLU") : QStringLiteral("TOTALI OPERATORI"));
    QFont f = carattere(QStringLiteral("Arial"), 15);
    setFont(f);
    sfondoPieno(this, coloreVb(Colori.Colore08));

    QFont fEtichetta = carattere(QStringLiteral("Arial"), 11.25, true);
    auto etichetta = [&](int i, const QString& t, int x, int y) {
        auto* l = new QLabel(t, this);
        l->setObjectName(QStringLiteral("ETI%1").arg(i));
        l->setFont(fEtichetta);
        coloraRuolo(l, QPalette::WindowText, Qt::white);
        l->move(x / 15, y / 15);
        l->adjustSize();
        eti_[static_cast<size_t>(i)] = l;
    };
    // Label numbers do not follow box numbers: ETI2 names TXT0, ETI0 names TXT1 and ETI1 names
    // TXT2.
    etichetta(2, QStringLiteral("CODICE PLU:"), 225, 150);
    etichetta(0, plu ? QStringLiteral("N.Banco (0=Tutti):") : QStringLiteral("Numero Operatore:"), 4125, 150);
    etichetta(1, QStringLiteral("DATA (GG/MM/AAAA):"), 8850, 150);
    // In order: PLU code, counter or operator number, day. leggiFiltri relies on these places.
    const QRect caselle[3] = {twips(1725, 75, 1905, 375), twips(6300, 75, 1080, 375), twips(11250, 75, 2430, 375)};
    for (int i = 0; i < 3; ++i) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QStringLiteral("TXT%1").arg(i));
        t->setGeometry(caselle[i]);
        txt_[static_cast<size_t>(i)] = t;
    }

    tab_ = new QTabWidget(this);
    tab_->setObjectName(QStringLiteral("SSTab1"));
    tab_->setGeometry(twips(75, 525, 14595, 8565));
    auto* pagina = new QWidget;
    tab_->addTab(pagina, QStringLiteral("Tab 0"));
    lista_ = new QTreeWidget(pagina);
    lista_->setObjectName(QStringLiteral("LISTA"));
    lista_->setRootIsDecorated(false);
    lista_->setUniformRowHeights(true);
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Places on the page count from the top of the tab control.
    posizionaInScheda(tab_, lista_, twips(150, 150, 14295, 7700));
    // Hidden until riempi has completed a first load and shows it.
    lista_->hide();
    QFont fTotale = carattere(QStringLiteral("Verdana"), 11.25, true);
    label1_ = new QLabel(QStringLiteral("TOTALE GENERALE:"), pagina);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setFont(fTotale);
    // The size is at least 169 by 21 pixels and grows to the size hint, so a wider font does not
    // cut the caption.
    posizionaInScheda(tab_, label1_, QRect(QPoint(240 / 15, 8100 / 15),
                                           QSize(2535 / 15, 315 / 15).expandedTo(label1_->sizeHint())));
    lblTotg_ = new QLabel(QStringLiteral("0000.00"), pagina);
    lblTotg_->setObjectName(QStringLiteral("LBL_TOTG"));
    QFont fGrande = carattere(QStringLiteral("Verdana"), 21, true);
    lblTotg_->setFont(fGrande);
    lblTotg_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    coloraRuolo(lblTotg_, QPalette::WindowText, Qt::black);
    lblTotg_->adjustSize();
    posizionaInScheda(tab_, lblTotg_, QRect(QPoint(3465 / 15, 7930 / 15), QSize()));

    // 3. The buttons.
    QFont fPulsante = font();
    fPulsante.setPointSizeF(11);
    fPulsante.setBold(true);
    for (int i = 0; i < 5; ++i) {
        const Pulsante& p = kPulsanti[i];
        auto* b = new QPushButton(QString::fromLatin1(p.testo), this);
        b->setObjectName(QStringLiteral("BT%1").arg(i));
        b->setGeometry(p.sinistra, 620, 150, 35);
        b->setFont(fPulsante);
        sfondoPieno(b, coloreVb(Colori.*(p.colore)));
        // The number is captured by value, since the loop variable is gone by the time of a click.
        connect(b, &QPushButton::clicked, this, [this, i] { clickBT(i); });
        bt_[static_cast<size_t>(i)] = b;
    }
    // Tab takes the row as it reads: "Esporta" stands before "Esci".
    setTabOrder(bt_[2], bt_[4]);
    setTabOrder(bt_[4], bt_[3]);

    // 4. No filter.
    azzeraFiltri();

    // 5. Every row of the view, once the window stands.
    QTimer::singleShot(0, this, [this] { CALCOLA_TOTALI(); });
}

F_TOTALI::~F_TOTALI() = default;

// Clears the shared filter and the boxes together so that they agree. Called at construction,
// which drops what an earlier window left in FiltroTotali, and after a deletion.
void F_TOTALI::azzeraFiltri()
{
    FiltroTotali.Cod = 0;
    FiltroTotali.Data.clear();
    FiltroTotali.Numero = 0;
    txt_[0]->setText(QStringLiteral("0"));
    txt_[1]->setText(QStringLiteral("0"));
    txt_[2]->clear();
}

void F_TOTALI::statoPulsanti()
{
    // The array starts with null pointers, so a button not yet made is skipped.
    for (QPushButton* b : bt_)
        if (b)
            b->setEnabled(occupato_ == 0);
}

void F_TOTALI::clickBT(int indice)
{
    // clickBT is public and can be called without a click, so disabled buttons alone would not
    // keep a second action out.
    if (occupato_ > 0)
        return;
    switch (indice) {
    case 0:
        // Typed filters take effect here and not before: until "Ricalcola" is pressed, print and
        // export keep to the rows already listed.
        leggiFiltri();
        CALCOLA_TOTALI();
        break;
    case 1:
        if (vista_ == VISTA_PLU)
            STAMPA_TOTALI_PLU();
        else
            STAMPA_TOTALI_OPERATORI();
        break;
    case 2: cancellaVenduto(); break;
    case 3: chiudiFinestraFiglia(this); break;
    case 4: esporta(); break;
    default: break;
    }
}

// The day goes on exactly as typed and must equal the stored text; an empty box means every day.
void F_TOTALI::leggiFiltri()
{
    FiltroTotali.Cod = leggiFiltro(txt_[0]);
    FiltroTotali.Numero = leggiFiltro(txt_[1]);
    FiltroTotali.Data = txt_[2]->text();
}

// Each condition is added together with its value, because the placeholders are bound by position.
// In the PLU view, code 12 and counter 3 without a day give "WHERE Cod = ? AND IdBanco = ?" with
// 12, 3.
void F_TOTALI::CALCOLA_TOTALI()
{
    Lavoro lavoro(this);
    // riempi adds to these sums, so without the reset a second load would count on top of the
    // first.
    somme_ = {};
    QStringList condizioni;
    QVariantList valori;
    QString sql;
    if (vista_ == VISTA_PLU) {
        if (FiltroTotali.Cod > 0) {
            condizioni << QStringLiteral("Cod = ?");
            valori << FiltroTotali.Cod;
        }
        if (FiltroTotali.Numero > 0) {
            condizioni << QStringLiteral("IdBanco = ?");
            valori << FiltroTotali.Numero;
        }
        // riempi reads the fields by index, so their order is fixed. IdBanco, at index 3, is
        // fetched but has no column in the list.
        sql = QStringLiteral("SELECT Data, Cod, Descrizione1, IdBanco, Qta, NumOP, TotOP, NumST, TotST, NumSC, "
                             "TotSC FROM VENDPLU");
    } else {
        // The PLU code plays no part in this view.
        if (FiltroTotali.Numero > 0) {
            condizioni << QStringLiteral("IdOp = ?");
            valori << FiltroTotali.Numero;
        }
        sql = QStringLiteral("SELECT Data, IdOp, NomeOP, NumOP, TotOP, NumRE, TotRE, NumST, TotST, NumSC, "
                             "TotSC FROM VENDOP");
    }
    if (!FiltroTotali.Data.isEmpty()) {
        condizioni << QStringLiteral("Data = ?");
        valori << FiltroTotali.Data;
    }
    if (!condizioni.isEmpty())
        sql += QStringLiteral(" WHERE ") + condizioni.join(QStringLiteral(" AND "));
    // Smallest quantity first, then the largest amount; operators in the
    // order they were stored.
    sql += vista_ == VISTA_PLU ? QStringLiteral(" ORDER BY Qta ASC, TotOP DESC, Id") : QStringLiteral(" ORDER BY Id");

    QList<QVariantList> righe;
    try {
        // Thrown here so that a closed database ends in the same message as a failed query.
        if (!Archivio.DB)
            throw db::Error(db::ErrGeneric, QStringLiteral("Database non aperto"));
        righe = Archivio.DB->select(sql, valori);
    } catch (const db::Error& e) {
        mostraErroreTotali(QStringLiteral("LETTURA DEI TOTALI NON RIUSCITA"), e.testo());
        return;
    }
    // False means the window no longer exists: return without touching a member.
    if (!riempi(righe))
        return;
    ++caricamenti_;
}

void F_TOTALI::preparaLista()
{
    lista_->clear();
    QFont f = carattere(QStringLiteral("Lucida Console"), 11, true);
    lista_->setFont(f);
    coloriTesto(lista_, coloreVb(Colori.Colore04), Qt::black);
    QStringList titoli;
    // Pointers into the constant tables, since the two views have different numbers of columns.
    QList<const Colonna*> colonne;
    if (vista_ == VISTA_PLU)
        for (const Colonna& c : kColonnePlu)
            colonne << &c;
    else
        for (const Colonna& c : kColonneOperatori)
            colonne << &c;
    for (const Colonna* c : colonne)
        titoli << QString::fromLatin1(c->titolo);
    lista_->setColumnCount(static_cast<int>(titoli.size()));
    lista_->setHeaderLabels(titoli);
    for (int i = 0; i < colonne.size(); ++i) {
        lista_->setColumnWidth(i, colonne.at(i)->larghezza / 15);
        lista_->headerItem()->setTextAlignment(i, colonne.at(i)->destra ? Qt::AlignRight | Qt::AlignVCenter
                                                                        : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// Returns false when the window was deleted during the fill; the caller must then leave its
// members alone.
bool F_TOTALI::riempi(const QList<QVariantList>& righe)
{
    QPointer<QObject> io(this);
    preparaLista();
    const bool plu = vista_ == VISTA_PLU;
    const QString n0 = QStringLiteral("#0"), n2 = QStringLiteral("#0.00"), n3 = QStringLiteral("#0.000");
    for (const QVariantList& r : righe) {
        QStringList t;
        if (plu) {
            const float qta = singoloDi(r.at(4)), totOP = singoloDi(r.at(6)), totST = singoloDi(r.at(8)),
                        totSC = singoloDi(r.at(10));
            // The TOTALE column shows the net, not the stored TotOP: 100 with 5 of discounts and
            // 10 of voids is listed as 85.
            const float netto = totOP - totSC - totST;
            t << testoDi(r.at(0)) << Format(r.at(1).toDouble(), n0) << campoSinistro(testoDi(r.at(2)), 20)
              << formatoSingolo(qta, n3) << formatoSingolo(singoloDi(r.at(5)), n0) << formatoSingolo(netto, n2)
              << formatoSingolo(singoloDi(r.at(7)), n0) << formatoSingolo(totST, n2)
              << formatoSingolo(singoloDi(r.at(9)), n0) << formatoSingolo(totSC, n2);
            // Adds the figure as rounded for display, so the total matches what a reader adds up
            // from the list: two rows of 1.004 show 1.00 each and sum to 2.00, not 2.01.
            somme_.netto = sommaMostrata(somme_.netto, netto, 2);
            somme_.qta = sommaMostrata(somme_.qta, qta, 3);
            somme_.storni = sommaMostrata(somme_.storni, totST, 2);
            somme_.sconti = sommaMostrata(somme_.sconti, totSC, 2);
        } else {
            const float numOP = singoloDi(r.at(3)), totOP = singoloDi(r.at(4)), totRE = singoloDi(r.at(6)),
                        totST = singoloDi(r.at(8)), totSC = singoloDi(r.at(10));
            // Operators also lose their returns: 100 less 5, 10 and 20 leaves 65.
            const float netto = totOP - totSC - totST - totRE;
            t << testoDi(r.at(0)) << Format(r.at(1).toDouble(), n0) << campoSinistro(testoDi(r.at(2)), 15)
              << formatoSingolo(numOP, n0) << formatoSingolo(netto, n2) << formatoSingolo(singoloDi(r.at(5)), n0)
              << formatoSingolo(totRE, n2) << formatoSingolo(singoloDi(r.at(7)), n0) << formatoSingolo(totST, n2)
              << formatoSingolo(singoloDi(r.at(9)), n0) << formatoSingolo(totSC, n2);
            somme_.netto = sommaMostrata(somme_.netto, netto, 2);
            // This view sums operations where the PLU view sums quantities; the other field stays
            // 0.
            somme_.operazioni = sommaMostrata(somme_.operazioni, numOP, 0);
            somme_.storni = sommaMostrata(somme_.storni, totST, 2);
            somme_.sconti = sommaMostrata(somme_.sconti, totSC, 2);
        }
        // The list owns the item from here on, and clear() in preparaLista deletes it.
        auto* it = new QTreeWidgetItem(lista_, t);
        for (int c = 0; c < t.size(); ++c) {
            const bool destra = plu ? kColonnePlu[c].destra : kColonneOperatori[c].destra;
            it->setTextAlignment(c, (destra ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        // Other events may run here, even one that destroys the window, so the check comes before
        // the next use of a member.
        if (!cediVivo(io))
            return false;
    }
    // Written after the last row, so a partly filled list never shows a partial sum as its grand
    // total. The label is then resized, as a longer number would be cut.
    lblTotg_->setText(Format(somme_.netto, n2));
    lblTotg_->adjustSize();
    lista_->show();
    return true;
}

void F_TOTALI::STAMPA_TOTALI_PLU()
{
    Lavoro lavoro(this);
    QPointer<QObject> io(this);
    QStringList righe;
    for (const QStringList& c : testiLista(lista_)) {
        // Ninety-nine characters, the printer's width: the discounts amount
        // keeps its " E" in twelve places.
        RigaStampa riga;
        // Starts at column 1: the day is not printed.
        riga.sinistro(c.value(1), 7).sinistro(c.value(2), 20);
        cifreStampaPlu(riga, c, 3, 12);
        righe << riga.riga();
        if (!cediVivo(io))
            return;
    }
    // Stays when BANCHI has no row for the filter number.
    QString banco = QStringLiteral("[TUTTI]");
    try {
        if (Archivio.DB) {
            const QList<QVariantList> r = Archivio.DB->select(
                QStringLiteral("SELECT Descrizione FROM BANCHI WHERE IdBanco = ?"), {FiltroTotali.Numero});
            if (!r.isEmpty())
                banco = QLatin1Char('[') + testoDi(r.first().value(0)) + QLatin1Char(']');
        }
    } catch (const db::Error& e) {
        // The title is looked up before anything is printed, so a failed lookup abandons the whole
        // print.
        mostraErroreTotali(QStringLiteral("STAMPA NON RIUSCITA"), e.testo());
        return;
    }
    stampaTotali(QStringLiteral("TOTALI BANCO ") + banco, intestazioneStampaPlu(), righe,
                 piediStampaPlu(somme_.qta, somme_.netto, somme_.storni, somme_.sconti));
}

void F_TOTALI::STAMPA_TOTALI_OPERATORI()
{
    Lavoro lavoro(this);
    QPointer<QObject> io(this);
    QStringList righe;
    for (const QStringList& c : testiLista(lista_)) {
        RigaStampa riga;
        riga.sinistro(c.value(1), 4).sinistro(c.value(2), 15);
        // Counts take 7 places and amounts 12. With the number and the name the line is 4 + 15 + 4
        // * 7 + 4 * 12 = 95 characters.
        for (int k = 3; k <= 10; ++k)
            riga.destro(c.value(k), k % 2 == 1 ? 7 : 12);
        righe << riga.riga();
        if (!cediVivo(io))
            return;
    }
    stampaTotali(QStringLiteral("TOTALI OPERATORI"), intestazioneStampaOperatori(), righe,
                 piediStampaOperatori(somme_.operazioni, somme_.netto, somme_.storni, somme_.sconti));
}

void F_TOTALI::esporta()
{
    const bool plu = vista_ == VISTA_PLU;
    const QString percorso = chiediFileCsv(plu ? QStringLiteral("VENDUTO_PLU.CSV") : QStringLiteral("VENDUTO_OP.CSV"),
                                           plu ? QStringLiteral("ESPORTA TOTALI PLU")
                                               : QStringLiteral("ESPORTA TOTALI OPERATORI"));
    // An empty path must stop here: the writers take it as a request for their default file.
    if (percorso.isEmpty())
        return;
    if (plu)
        ESPORTA_CSV_PLU(percorso);
    else
        ESPORTA_CSV_OPERATORI(percorso);
}

void F_TOTALI::ESPORTA_CSV_PLU(const QString& nome)
{
    const QString percorso = percorsoCsvTotali(nome, true);
    Lavoro lavoro(this);
    // A separate copy of the texts, so dropping the day below leaves the list untouched.
    QList<QStringList> righe = testiLista(lista_);
    for (QStringList& r : righe)
        r.removeFirst(); // the file has no day column
    esportaCsvTotali(this, percorso, colonneCsvPlu(), righe);
}

// Unlike the PLU file, this one keeps the day column, so the rows go out as listed.
void F_TOTALI::ESPORTA_CSV_OPERATORI(const QString& nome)
{
    const QString percorso = percorsoCsvTotali(nome, false);
    Lavoro lavoro(this);
    esportaCsvTotali(this, percorso, colonneCsvOperatori(), testiLista(lista_));
}

// Empties the view's whole table, whatever the filter says. Any answer but Yes to either question
// leaves it as it is.
void F_TOTALI::cancellaVenduto()
{
    const QString domanda = QStringLiteral("ATTENZIONE:\r\n%1\r\nProcedo?");
    if (MsgBox(domanda.arg(QStringLiteral("Le vendite saranno azzerate!")), vbYesNo, QStringLiteral("QZ"), 1) != vbYes)
        return;
    if (MsgBox(domanda.arg(QStringLiteral("Seconda conferma operazione irreversibile!")), vbYesNo,
               QStringLiteral("QZ"), 1) != vbYes)
        return;
    try {
        if (!Archivio.DB)
            throw db::Error(db::ErrGeneric, QStringLiteral("Database non aperto"));
        db::Transaction t(*Archivio.DB);
        Archivio.DB->execute(vista_ == VISTA_PLU ? QStringLiteral("DELETE FROM VENDPLU")
                                                 : QStringLiteral("DELETE FROM VENDOP"));
        // Filters and list are renewed only after this succeeds; on an error the function returns
        // with both unchanged.
        t.commit();
    } catch (const db::Error& e) {
        mostraErroreTotali(QStringLiteral("TOTALI NON AZZERATI"), e.testo());
        return;
    }
    azzeraFiltri();
    CALCOLA_TOTALI();
}

} // namespace qz
