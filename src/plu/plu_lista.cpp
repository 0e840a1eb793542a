// The article editor's result list: its fill from the current counter's
// table, filtered by the description typed, its popup menu and its print.
#include "plu.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "ask.h"
#include "colori_qt.h"
#include "lista_sopra.h"
#include "plu_record.h"
#include "report.h"
#include "rilascio.h"
#include "state.h"
#include "util.h"
#include "vb.h"

namespace qz {

QTreeWidget* Plu::LISTA() const { return lista_; }

// Works as a switch: with a list open it closes it, otherwise it builds one. The list is made
// hidden, filled row by row while events run, and shown only when complete.
void Plu::lista()
{
    // Closing from here also drops the description filter, so the next opening shows all articles;
    // chiudiLista leaves the filter as it is.
    if (lista_) {
        flgLista_ = false;
        cmdStampa_->hide();
        distruggiLista();
        filtroDescrizione_.clear();
        TXT(0)->setFocus();
        return;
    }
    // Counted now: the counter may have changed since the last count.
    CONTA_PLU();
    if (numArticoli_ == 0) {
        MsgBox(QStringLiteral("Nessun articolo inserito!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        TXT(0)->setFocus();
        return;
    }
    // The filter is carried across AZZERA_PLU in a local copy, which the loop below also uses: the
    // reset of the article cannot change which rows are kept.
    const QString filtro = filtroDescrizione_;
    AZZERA_PLU();
    filtroDescrizione_ = filtro;
    MOSTRA_PAGINA();
    banco_ = StatoProgramma.BANCO;

    cmdStampa_->move(760, 42);
    cmdStampa_->show();
    auto* l = new QTreeWidget(this);
    l->setObjectName(QStringLiteral("LISTA1"));
    l->setGeometry(5, 40, 740, 550);
    l->setFont(carattere(QStringLiteral("Lucida Console"), 11, true));
    coloriTesto(l, coloreVb(Colori.Colore04), Qt::black);
    l->setRootIsDecorated(false);
    // Lets the view measure one row and reuse its height, which matters with a long table.
    l->setUniformRowHeights(true);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setColumnCount(6);
    l->setHeaderLabels({QStringLiteral("CODICE"), QStringLiteral("NOME"), QStringLiteral("PREZZO"),
                        QStringLiteral("ETI"), QStringLiteral("BARCODE"), QStringLiteral("TASTO")});
    // Room for the frame and the vertical scroll bar: "TASTO" stays whole
    // beside the bar.
    const int spazio = l->width() - 2 * l->frameWidth() -
                       l->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, l);
    // Each column as wide as its title and its texts in this machine's
    // font; the name takes the rest, which holds its longest text whole.
    const auto adatta = [l, spazio] {
        // Called through the base class because QTreeView declares its own sizeHintForColumn as
        // protected.
        const QAbstractItemView* v = l;
        int somma = 0;
        for (int c : {0, 2, 3, 4, 5}) {
            const int w = std::max(l->header()->sectionSizeHint(c), v->sizeHintForColumn(c));
            l->setColumnWidth(c, w);
            somma += w;
        }
        l->setColumnWidth(1, std::max(spazio - somma, v->sizeHintForColumn(1)));
    };
    l->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    l->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    l->headerItem()->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
    adatta();
    l->viewport()->installEventFilter(this);
    connect(l, &QTreeWidget::itemDoubleClicked, this, [this] { doppioClicLista(); });
    l->hide();
    l->raise();
    lista_ = l;
    listaSopra(l, [this](int) { doppioClicLista(); }, mn_);

    if (VERIFICA_VUOTO(Archivio.PLU)) {
        MsgBox(QStringLiteral("Nessun articolo presente!"), vbOKOnly, QStringLiteral("QZ"), 3);
        return;
    }

    // The rows are read in one go: the window's events run between the rows
    // added, and another window may move the shared cursor meanwhile.
    const QList<RigaListaPlu> righe = LEGGI_LISTA_PLU();
    l->clear();
    // While this is set, the double click, the popup entries, chiudiLista and the print return at
    // once, so events handled between two rows cannot act on a half-filled list through them.
    occupato_ = true;
    // The window may be destroyed while events run. The pointer then turns null, and the loop
    // leaves without touching a member.
    QPointer<Plu> io(this);
    for (const RigaListaPlu& r : righe) {
        // The typed text may stand anywhere in the name, but case counts: "PANE" finds "PANE
        // BIANCO" and not "Pane bianco".
        if (filtro.isEmpty() || r.nome.contains(filtro, Qt::CaseSensitive)) {
            auto* it = new QTreeWidgetItem(l);
            it->setText(0, QString::number(r.cod));
            it->setText(1, r.nome);
            it->setText(2, Format(r.prezzo, QStringLiteral("#0.00")));
            it->setText(3, Format(r.eti, QStringLiteral("#00")));
            it->setText(4, r.barcode);
            it->setText(5, QString::number(r.tasto));
            for (int c : {2, 3, 5})
                it->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
        QCoreApplication::processEvents();
        if (!io)
            return;
    }
    occupato_ = false;
    adatta();
    l->show();
    flgLista_ = true;
}

// Opens the article of the selected row. Its code is copied to TXT(0) before chiudiLista destroys
// the rows; with no row selected, the code already in the field is used.
void Plu::doppioClicLista()
{
    if (occupato_ || !lista_)
        return;
    helpEan_->hide();
    for (int k = 0; k < lista_->topLevelItemCount(); ++k) {
        if (lista_->topLevelItem(k)->isSelected()) {
            TXT(0)->setText(lista_->topLevelItem(k)->text(0));
            break;
        }
    }
    chiudiLista();
    esegui([this] { codiceInserito(); });
}

void Plu::vocePopup(int i)
{
    helpEan_->hide();
    if (occupato_ || !lista_)
        return;
    switch (i) {
    case 0: doppioClicLista(); break;
    case 1:
        esegui([this] {
            // The list shows another counter's articles: nothing is deleted.
            if (!stessoBanco())
                return;
            if (MsgBox(QStringLiteral("CONFERMI?"), vbYesNo, QStringLiteral("QZ"), 4) != vbYes)
                return;
            // The question runs its own event loop, during which the list may have been closed; it
            // is tested again before its rows are read.
            if (!lista_)
                return;
            QTreeWidgetItem* scelta = nullptr;
            for (int k = 0; k < lista_->topLevelItemCount() && !scelta; ++k)
                if (lista_->topLevelItem(k)->isSelected())
                    scelta = lista_->topLevelItem(k);
            if (!scelta)
                return;
            // ELIMINA_PLU takes the code from DatiPlu, so it is set first, and the article is
            // reset only after the deletion. The list goes last.
            DatiPlu.Cod = CInt(Val(scelta->text(0)));
            ELIMINA_PLU();
            CONTA_PLU();
            AZZERA_PLU();
            MOSTRA_PAGINA();
            chiudiLista();
        });
        break;
    case 2: chiudiLista(); break;
    default: break;
    }
}

void Plu::chiudiLista()
{
    if (occupato_)
        return;
    flgLista_ = false;
    cmdStampa_->hide();
    distruggiLista();
}

// The other methods read a null lista_ as "no list open".
void Plu::distruggiLista()
{
    qz::rilasciaVista(lista_);
}

// Prints what the list shows, filter included: each row becomes a line of the print table, which
// is emptied first, and the report is run on the result.
void Plu::STAMPA_LISTA_PLU()
{
    if (occupato_ || !Archivio.DB)
        return;
    SVUOTA_STAMPE();
    occupato_ = true;
    QPointer<Plu> io(this);
    // Watches the list apart from the window: if it is closed while events run, the loop ends
    // instead of reading deleted rows.
    QPointer<QTreeWidget> l(lista_);
    try {
        for (int k = 0; l && k < l->topLevelItemCount(); ++k) {
            const QTreeWidgetItem* it = l->topLevelItem(k);
            const QString rigo = RIGA_STAMPA_PLU(it->text(0), it->text(1), it->text(2), it->text(3), it->text(4),
                                                 it->text(5));
            AGGIUNGI_RIGO_STAMPE(rigo);
            QCoreApplication::processEvents();
            if (!io)
                return;
        }
    } catch (...) {
        // Without this a failed insertion would leave the list locked, since every action on it
        // tests the flag.
        if (io)
            occupato_ = false;
        throw;
    }
    occupato_ = false;
    for (QString& r : PiedeStampa.Rigo)
        r.clear();
    STAMPA_REPORT(QStringLiteral("LISTA DEI PLU"), INTESTAZIONE_STAMPA_PLU(), 0);
}

} // namespace qz
