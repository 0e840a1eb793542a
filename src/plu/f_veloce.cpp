/*
 * Shows the current counter's articles in a grid whose row 0 holds the headings, and keeps the
 * loaded texts in caricati_ under the same row numbers. Keys are caught by the event filter, which
 * changes the cell text itself and notes the article's code in VARIATI. Applying visits the noted
 * rows, compares their cells with caricati_ and writes the columns that differ, in one
 * transaction. Loading empties VARIATI, so it drops edits not yet applied. banco_ ties the grid to
 * its counter and is checked before writing or transmitting.
 */
#include "f_veloce.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>

#include "ask.h"
#include "db.h"
#include "errore.h"
#include "ftx.h"
#include "log.h"
#include "finestre.h"
#include "plu_record.h"
#include "state.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

using pluui::testoCella;
using pluui::vuota;

const QColor kGiallo(255, 255, 0);

F_VELOCE::ApriTrasmissione& apriTrasmissione()
{
    // Created on first use, so a replacement can be set before any window exists. While it is
    // empty, trasmetti() uses FTX::apri().
    static F_VELOCE::ApriTrasmissione apri;
    return apri;
}

// Built anew on each call, because the current counter can change while the program runs.
QString tabellaPlu() { return QStringLiteral("PLU_") + suffissoBanco(StatoProgramma.BANCO); }

// A single-precision price from its own seven significant digits.
double daSingolo(const QVariant& v)
{
    const float f = v.isNull() ? 0.0f : v.toFloat();
    // Widening 1.1f directly gives about 1.10000002; passing through seven digits gives "1.1" and
    // then 1.1. A null price counts as 0.
    return QString::number(static_cast<double>(f), 'g', 7).toDouble();
}

} // namespace

void F_VELOCE::setApriTrasmissione(ApriTrasmissione apri) { apriTrasmissione() = std::move(apri); }

F_VELOCE::F_VELOCE(QWidget* parent) : FinestraPluBase(parent)
{
    setObjectName(QStringLiteral("F_VELOCE"));
    setWindowTitle(QStringLiteral("CAMBIO PREZZI RAPIDO"));
    setFont(carattere(QStringLiteral("Arial"), 15));
    sfondo(this, coloreVb(Colori.Colore08));
    resize(800, 580);

    // These settings also serve the copies made in tasto() and APPLICA_MODIFICHE(), which parse
    // and format prices the same way.
    prezzo_.setNumeroDecimali(2);
    prezzo_.setSeparatoreDecimali(QString(QLocale().decimalPoint()));
    prezzo_.setCifreRaggruppate(3);
    prezzo_.setSeparatoreRaggruppate(QStringLiteral("."));
    prezzo_.Clear();

    lista_ = pluui::creaGriglia(this, QRect(5, 5, 790, 470));
    lista_->setStyleSheet(QStringLiteral("QTableWidget { background-color: %1; }").arg(coloreVb(Colori.Colore08).name()));

    const pluui::Bottone def[] = {{"Salva", Colori.Colore13, 5, 150},
                                  {"Annulla Mod.", Colori.Colore02, 320, 150},
                                  {"Trasmetti", Colori.Colore07, 595, 200}};
    pluui::creaBottoni(this, def, 485, 40, bt_);
    connect(bt_[0], &QPushButton::clicked, this, [this] { salva(); });
    connect(bt_[1], &QPushButton::clicked, this, [this] { annulla(); });
    connect(bt_[2], &QPushButton::clicked, this, [this] { trasmetti(); });

    creaBarraStato(QRect(0, 550, 800, 28));

    // The window isn't visible yet, so the loading that follows runs without processing events.
    contaArticoli();
    CARICA_LISTA();
}

F_VELOCE::~F_VELOCE() = default;

void F_VELOCE::contaArticoli()
{
    const int n = pluui::contaRecord(Archivio.PLU.get());
    numArticoli_ = n;
    pannello_->setText(QStringLiteral("  Articoli inseriti : ") + QString::number(n));
}

// Rebuilds the grid from nothing: headings, then one row per article in order of code. If reading
// fails the error is shown and only the headings remain.
void F_VELOCE::CARICA_LISTA()
{
    QTableWidget* t = lista_;
    t->clear();
    t->setRowCount(1);
    t->setColumnCount(4);
    t->setRowHeight(0, 500 / 15);
    const int larghezze[] = {2000, 3500, 2300, 3500};
    const char* intestazioni[] = {"CODICE", "DESCRIZIONE", "PREZZO", "LOTTO"};
    for (int c = 0; c < 4; ++c) {
        // Integer division: 2000 / 15 gives 133 pixels and 3500 / 15 gives 233.
        t->setColumnWidth(c, larghezze[c] / 15);
        t->setItem(0, c, new QTableWidgetItem(QString::fromLatin1(intestazioni[c])));
    }
    caricati_.clear();
    // An empty entry for the heading row, so that caricati_.at(r) belongs to grid row r without an
    // offset.
    caricati_.append(Caricato{});
    banco_ = StatoProgramma.BANCO;

    QList<QVariantList> righe;
    try {
        if (!Archivio.DB)
            throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
        // The notes go before the rows are read: the fresh grid has no edits, and a code left here
        // would mark its article as changed at the next save.
        Archivio.DB->execute(QStringLiteral("DELETE FROM \"VARIATI\""));
        if (!vuota(Archivio.PLU.get()))
            righe = Archivio.DB->select(
                QStringLiteral("SELECT \"Cod\", \"Descrizione1\", \"Prezzo\", \"Lotto\", \"TipoLotto\" FROM \"%1\" "
                               "ORDER BY \"Cod\"")
                    .arg(tabellaPlu()));
    } catch (const db::Error& e) {
        MOSTRA_ERRORE(QStringLiteral("LISTA NON CARICATA"), e.testo());
    }

    t->setRowCount(1 + int(righe.size()));
    occupato_ = true;
    int r = 1;
    for (const QVariantList& v : righe) {
        Caricato c;
        c.descrizione = v.value(1).toString();
        // Kept as the formatted text, not as a number, because saving compares it with the cell's
        // text. A third decimal in the table therefore doesn't count as an edit.
        c.prezzo = Format(daSingolo(v.value(2)), QStringLiteral("#0.00"));
        // Only articles with TipoLotto 3 show their batch text; for the others the cell starts
        // empty.
        c.lotto = v.value(4).toInt() == 3 ? Trim(v.value(3).toString()) : QString();
        t->setItem(r, 0, new QTableWidgetItem(QString::number(v.value(0).toLongLong())));
        t->setItem(r, 1, new QTableWidgetItem(c.descrizione));
        t->setItem(r, 2, new QTableWidgetItem(c.prezzo));
        t->setItem(r, 3, new QTableWidgetItem(c.lotto));
        caricati_.append(c);
        ++r;
        // Not while the window is being built: a menu click handled here
        // would open a second one.
        if (isVisible())
            QCoreApplication::processEvents();
    }
    occupato_ = false;
    pluui::chiudiRiempimento(t);
}

bool F_VELOCE::eventFilter(QObject* o, QEvent* e)
{
    if (o == lista_ && e->type() == QEvent::KeyPress)
        return tasto(static_cast<QKeyEvent*>(e));
    return QWidget::eventFilter(o, e);
}

// Returns false for keys the window or the grid should handle and true for those dealt with or
// suppressed here. Text has no insertion point: characters are added at the end of the cell and
// removed from there.
bool F_VELOCE::tasto(QKeyEvent* k)
{
    // Esc is the window's: it closes it.
    if (k->key() == Qt::Key_Escape)
        return false;
    if (pluui::tastoDiMovimento(k->key()))
        return false; // the grid moves its current cell
    const int r = lista_->currentRow();
    const int c = lista_->currentColumn();
    const bool cancella = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete;
    const QString s = k->text();
    const bool carattere = !cancella && s.size() == 1 && s.at(0).unicode() >= 32;
    // Row 0 holds the headings and column 0 the code that identifies the article, so neither can
    // be edited. Rows without an entry in caricati_ are refused too, as are all edits during
    // loading.
    if (occupato_ || r < 1 || c < 1 || c > 3 || r >= caricati_.size())
        return true;
    QTableWidgetItem* it = pluui::cellaScrivibile(lista_, r, c);
    if (c == 2) {
        if (cancella) {
            prezzo_.Clear();
            it->setText(Format(0, QStringLiteral("#0.00")));
            notaVariato(r);
        } else if (carattere) {
            const QChar ch = s.at(0);
            if (ch >= u'0' && ch <= u'9') {
                // The digit is tried on a copy, started from the current cell since the selection
                // may have moved. Only a result within PREZZO_PLU_MAX replaces prezzo_ and the
                // cell; otherwise both stay as they were.
                ClsDigit2Txt prova = prezzo_;
                prova.Clear();
                prova.SetImporto(it->text());
                prova.Add(QString(ch));
                // Val() is given a point as decimal sign, so a comma from the formatted text is
                // replaced first.
                const double v = Val(prova.GetTesto().replace(u',', u'.'));
                if (v <= PREZZO_PLU_MAX) {
                    prezzo_ = prova;
                    it->setText(Format(v, QStringLiteral("#0.00")));
                }
            }
            notaVariato(r);
        }
        return true;
    }
    if (cancella) {
        QString t = it->text();
        // Backspace and Delete both take away the last character; on an empty text chop() does
        // nothing.
        t.chop(1);
        it->setText(t);
        notaVariato(r);
    } else if (carattere && pluui::carattereTesto(s.at(0))) {
        it->setText(it->text() + s);
        notaVariato(r);
    }
    // Every other key: no editing, and no search through the grid either.
    return true;
}

// Notes the article as edited and paints its three editable cells yellow. The colour is only for
// the user: saving goes by VARIATI.
void F_VELOCE::notaVariato(int riga)
{
    bool ok = false;
    const int codice = testoCella(lista_, riga, 0).toInt(&ok);
    if (ok) {
        try {
            // Looked up first so that each code is inserted once, however many keys are pressed in
            // its row.
            if (!Archivio.DB->scalar(QStringLiteral("SELECT 1 FROM \"VARIATI\" WHERE \"Codice\" = ?"), {codice}).isValid())
                Archivio.DB->execute(QStringLiteral("INSERT INTO \"VARIATI\" (\"Codice\", \"Nota1\", \"Nota2\", "
                                                    "\"Valore1\", \"Valore2\") VALUES (?, ' ', ' ', 0, 0)"),
                                     {codice});
        } catch (const db::Error& e) {
            MOSTRA_ERRORE(QStringLiteral("VARIAZIONE NON REGISTRATA"), e.testo());
        }
    }
    for (int c = 1; c <= 3; ++c)
        pluui::cellaScrivibile(lista_, riga, c)->setBackground(kGiallo);
}

bool F_VELOCE::stessoBanco()
{
    // Reloading also empties VARIATI, so codes noted for the former counter can't be applied to
    // the articles of the current one.
    return STESSO_BANCO(banco_, [this] {
        contaArticoli();
        CARICA_LISTA();
    });
}

// Writes the edited rows back through the PLU cursor, each with its change marks. A refused value
// or a database error leaves before commit().
bool F_VELOCE::APPLICA_MODIFICHE()
{
    if (!stessoBanco())
        return false;
    db::Cursor* plu = Archivio.PLU.get();
    try {
        if (!Archivio.DB || !plu)
            throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
        // Read once into a set, so the loop needs no query per row to know whether an article was
        // edited.
        QSet<int> variati;
        for (const QVariantList& v : Archivio.DB->select(QStringLiteral("SELECT \"Codice\" FROM \"VARIATI\"")))
            variati.insert(v.value(0).toInt());

        // All rows or none.
        db::Transaction tr(*Archivio.DB);
        for (int r = 1; r < lista_->rowCount() && r < caricati_.size(); ++r) {
            const double codice = Val(testoCella(lista_, r, 0));
            // seek() also places the cursor on the article, which the reads and the edit below
            // depend on. An article no longer in the table is passed over.
            if (codice < 1 || codice > 32767 || !plu->seek(int(codice)))
                continue;
            const bool modificato = variati.contains(int(codice));
            const Caricato& prima = caricati_.at(r);
            if (modificato) {
                // Only the cells changed here are written: an untouched cell
                // keeps what is stored (a change made meanwhile in the
                // article editor, a sign, a third decimal).
                QVariantMap valori;
                const QString descrizione = testoCella(lista_, r, 1);
                // Compared before trimming, written after: the cell must differ from the loaded
                // text as it stands, while the stored value loses its outer blanks.
                if (descrizione != prima.descrizione)
                    valori.insert(QStringLiteral("Descrizione1"), Trim(descrizione));
                const QString prezzo = testoCella(lista_, r, 2);
                if (prezzo != prima.prezzo) {
                    // A copy brings the decimal and grouping settings along without disturbing the
                    // price being typed.
                    ClsDigit2Txt entrata = prezzo_;
                    entrata.Clear();
                    entrata.SetImporto(prezzo);
                    valori.insert(QStringLiteral("Prezzo"), Val(entrata.GetTesto().replace(u',', u'.')));
                }
                const QString lotto = testoCella(lista_, r, 3);
                // The type is read from the table now, not from the time of loading, so a batch
                // text is written only if the article still has type 3.
                if (plu->number(QStringLiteral("TipoLotto")) == 3 && lotto != prima.lotto)
                    valori.insert(QStringLiteral("Lotto"), Trim(lotto));
                // Nothing is written when a value is refused (a text longer
                // than its column included, never cut): the cell is shown.
                if (const auto rifiutato = CONTROLLA_PLU(valori, int(codice))) {
                    // Turns the refused field into its grid column: 4 is the price in column 2, 13
                    // the batch text in column 3, anything else the description in column 1.
                    // edit() hasn't been called yet for this row, so there is nothing to cancel.
                    const int colonna = rifiutato->campo == 4 ? 2 : rifiutato->campo == 13 ? 3 : 1;
                    lista_->setCurrentCell(r, colonna);
                    lista_->setFocus();
                    return false;
                }
                // Marks saved elsewhere and not yet sent stay: the quick
                // change adds its own.
                QString maschera = mascheraInSospeso(*plu);
                // The positions count from 1 and QString from 0, hence pos - 1. All five marks are
                // set whichever cell changed; the other marks keep their pending value.
                for (int pos : {MASK_DESCRIZIONE1, MASK_FLGPREZZO, MASK_PREZZO, MASK_LOTTO, MASK_TIPOLOTTO})
                    maschera[pos - 1] = u'1';
                plu->edit();
                for (auto it = valori.cbegin(); it != valori.cend(); ++it)
                    plu->set(it.key(), it.value());
                plu->set(QStringLiteral("FlgVariato"), 1);
                plu->set(QStringLiteral("CampiModificati"), maschera);
                plu->update();
            }
            // A row not edited here is not written: a change saved in the
            // article editor or an import keeps its marks until it is sent.
        }
        tr.commit();
        return true;
    } catch (const db::Error& e) {
        // The failure may have come between edit() and the end of update(); the shared cursor must
        // not stay in editing.
        if (plu && plu->editing())
            plu->cancelUpdate();
        pluui::avvisaErrore(e);
        return false;
    }
}

void F_VELOCE::salva()
{
    // The counter is checked before the question, so the user isn't asked about a grid that has
    // just been reloaded. APPLICA_MODIFICHE() checks it again after the answer.
    if (occupato_ || !stessoBanco())
        return;
    if (MsgBox(QStringLiteral("Applico le modifiche?"), vbYesNo, QStringLiteral("QZ"), 1) != vbYes)
        return;
    APPLICA_MODIFICHE();
}

// Needs no check of the counter: it writes nothing to the articles and loads whichever counter is
// current.
void F_VELOCE::annulla()
{
    if (occupato_)
        return;
    if (MsgBox(QStringLiteral("Annulla le modifiche?"), vbYesNo, QStringLiteral("QZ"), 1) != vbYes)
        return;
    // The list comes from the current counter: so does its count.
    contaArticoli();
    CARICA_LISTA();
}

void F_VELOCE::trasmetti()
{
    if (occupato_ || !stessoBanco())
        return;
    // Answering no goes on with the articles as stored, leaving the grid's edits out; a save that
    // fails stops the transmission.
    if (MsgBox(QStringLiteral("Salvo prima di inviare?"), vbYesNo, QStringLiteral("QZ"), 4) == vbYes) {
        if (!APPLICA_MODIFICHE())
            return;
    }
    // The current scale, never the target scale of an earlier request.
    RichiestaT richiesta;
    richiesta.Tipo = TIPO_PLU;
    richiesta.Selezione = SEL_TUTTI;
    const int scelta = domande().chiedi(QStringLiteral("Trasmetto PLU..."), QStringLiteral("QZ"), 4, 1,
                                        {QStringLiteral("Tutti"), QStringLiteral("Solo Variati"),
                                         QStringLiteral("Annulla")});
    // A box closed without an answer sends nothing, as in the article editor.
    if (scelta == 2)
        richiesta.Selezione = SEL_PLU_VARIATI;
    else if (scelta != 1)
        return;
    QWidget* proprietario = proprietarioDialoghi(this);
    if (apriTrasmissione())
        apriTrasmissione()(proprietario, richiesta);
    else
        FTX::apri(proprietario, richiesta);
}

} // namespace qz
