// The article editor's commands: the article loaded into the fields and
// read back, its save, copy and deletion, and the hand-over of a PLU
// transmission.
#include "plu.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "ask.h"
#include "db.h"
#include "errore.h"
#include "ftx.h"
#include "fuoco.h"
#include "ini.h"
#include "link.h"
#include "log.h"
#include "finestre.h"
#include "plu_record.h"
#include "ripresa.h"
#include "sheets_api.h"
#include "state.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

Plu::ApriTrasmissione& apriTrasmissione()
{
    static Plu::ApriTrasmissione apri;
    return apri;
}

// A number shown with the system's separator, as Val reads it.
double numeroDa(QString t)
{
    t.replace(QLocale().decimalPoint(), QStringLiteral("."));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return Val(t);
}

QString testoPrezzo(const ClsDigit2Txt& c)
{
    return Format(numeroDa(c.GetTesto()), QStringLiteral("#0.00"));
}

// A number too wide for its field leaves the field's value as it was: only
// a save refuses it, with the field's range.
int16_t leggiIntero(const QLineEdit* t, int16_t attuale)
{
    try {
        return CInt(Val(t->text()));
    } catch (const db::Error&) {
        return attuale;
    }
}
int32_t leggiLungo(const QLineEdit* t, int32_t attuale)
{
    try {
        return CLng(Val(t->text()));
    } catch (const db::Error&) {
        return attuale;
    }
}
float leggiSingolo(double v, float attuale) { return std::isfinite(float(v)) ? float(v) : attuale; }

int16_t posizione(const QListWidget* b, int16_t attuale)
{
    const QList<QListWidgetItem*> sel = b->selectedItems();
    if (sel.isEmpty())
        return attuale;
    const QString testo = sel.first()->text();
    for (int k = 0; k < b->count(); ++k)
        if (b->item(k)->text() == testo)
            return int16_t(k);
    return attuale;
}

void seleziona(QListWidget* b, int valore)
{
    // A value without an item selects nothing, so that reading back keeps it.
    if (valore >= 0 && valore < b->count())
        b->setCurrentRow(valore);
    else
        b->clearSelection(), b->setCurrentItem(nullptr);
}

} // namespace

void Plu::setApriTrasmissione(ApriTrasmissione apri) { apriTrasmissione() = std::move(apri); }

Plu::Plu(QWidget* parent) : QWidget(parent)
{
    creaWidget();

    // The window's loading.
    banco_ = StatoProgramma.BANCO;
    flgNuovo_ = flgCaricato_ = flgLista_ = false;
    paginaCorrente_ = 1;
    filtroDescrizione_.clear();
    prezzo_.setNumeroDecimali(2);
    prezzo_.setSeparatoreDecimali(QString(QLocale().decimalPoint()));
    prezzo_.Clear();
    for (ClsDigit2Txt& c : cifre_) {
        c.setNumeroDecimali(0);
        c.setSeparatoreDecimali(QString());
        c.setSeparatoreRaggruppate(QString());
        c.Clear();
    }
    CREA_CONTROLLI();
    esegui([this] { AZZERA_PLU(); });
    info_->show();
    infoKeyRet_->show();
    esegui([this] { CONTA_PLU(); });
    timer1_->start(100);
}

Plu::~Plu() = default;

QString Plu::testoStato() const { return pannello_->text(); }

void Plu::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Coming back to the editor the count is taken again: the counter may
    // have changed, or another window (an import) added articles.
    allaRipresa(this, [this] { riconta(); });
    contaSeAltroBanco();
}

void Plu::contaSeAltroBanco()
{
    // No table open: the database is being reopened under the change of
    // counter; a later click or activation counts.
    if (bancoContato_ == StatoProgramma.BANCO)
        return;
    riconta();
}

void Plu::riconta()
{
    if (occupato_ || !Archivio.PLU)
        return;
    // Only the count: the shared record is not touched, so this may run
    // inside a command too.
    try {
        CONTA_PLU();
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
    }
}

void Plu::AZZERA_PLU()
{
    AZZERA_DATIPLU();
    flgNuovo_ = false;
    flgCaricato_ = false;
    paginaCorrente_ = -1;
    filtroDescrizione_.clear();
    prezzo_.Clear();
    for (ClsDigit2Txt& c : cifre_)
        c.Clear();
}

namespace {
// A lone blank is how an empty text is stored (a save turns an empty box
// back into it), and older imports stored blanks only: shown as an empty
// box, so that typing starts at the left and the box is not full.
QString testoDaMostrare(const QString& memorizzato)
{
    return memorizzato.count(u' ') == memorizzato.size() ? QString() : memorizzato;
}
} // namespace

void Plu::RIEMPI_MASCHERA()
{
    const DatiPluT& d = DatiPlu;
    TXT(1)->setText(testoDaMostrare(d.Descrizione1));
    TXT(2)->setText(testoDaMostrare(d.Descrizione2));
    TXT(3)->setText(testoDaMostrare(d.TestoGenerico));
    prezzo_.SetImporto(Format(d.Prezzo, QStringLiteral("#0.00")));
    TXT(4)->setText(prezzo_.GetTesto());
    chk_->setChecked(d.FlgPrezzo == 1);
    seleziona(BOX(0), d.ModoVEN);
    TXT(5)->setText(QString::number(d.CodMer));
    TXT(6)->setText(QString::number(d.NumTasto));
    TXT(7)->setText(CStrSng(d.Tara));
    TXT(8)->setText(QString::number(d.Reparto));
    TXT(9)->setText(CStrSng(d.Sconto));
    TXT(10)->setText(QString::number(d.IDEtichetta));
    TXT(11)->setText(d.FormatoBCR);
    seleziona(BOX(1), d.TipoBCR);
    TXT(12)->setText(QString::number(d.GGScad));
    seleziona(BOX(2), d.ModoScad);
    seleziona(BOX(3), d.TipoLotto);
    TXT(13)->setText(d.Lotto);
    TXT(14)->setText(QString::number(d.IdRicetta));
    TXT(15)->setText(QString::number(d.IdTracciabilita));
    TXT(16)->setText(QString::number(d.IdNutrizionali));
    TXT(17)->setText(QString::number(d.Glassatura));
    seleziona(BOX(4), d.GlassaturaTipo);
    TXT(18)->setText(QString::number(d.NumeroANI));
    flgCaricato_ = true;
}

void Plu::LEGGI_MASCHERA()
{
    // A value that does not fit its field leaves that field of the record
    // as it was; a save refuses it with the field's range.
    DatiPluT d = DatiPlu;
    d.Descrizione1 = TXT(1)->text();
    d.Descrizione2 = TXT(2)->text();
    d.TestoGenerico = TXT(3)->text();
    d.Prezzo = leggiSingolo(numeroDa(prezzo_.GetTesto()), d.Prezzo);
    d.FlgPrezzo = chk_->isChecked() ? 1 : 0;
    d.ModoVEN = posizione(BOX(0), d.ModoVEN);
    d.CodMer = leggiIntero(TXT(5), d.CodMer);
    d.NumTasto = leggiIntero(TXT(6), d.NumTasto);
    // Tare and discount are shown with the system's separator: read back
    // the same way, so a stored fraction survives a save.
    d.Tara = leggiSingolo(NumeroLocale(TXT(7)->text()), d.Tara);
    d.Reparto = leggiIntero(TXT(8), d.Reparto);
    d.Sconto = leggiSingolo(NumeroLocale(TXT(9)->text()), d.Sconto);
    d.IDEtichetta = leggiLungo(TXT(10), d.IDEtichetta);
    d.FormatoBCR = TXT(11)->text();
    d.TipoBCR = posizione(BOX(1), d.TipoBCR);
    d.GGScad = leggiIntero(TXT(12), d.GGScad);
    d.ModoScad = posizione(BOX(2), d.ModoScad);
    d.TipoLotto = posizione(BOX(3), d.TipoLotto);
    d.Lotto = TXT(13)->text();
    d.IdRicetta = leggiLungo(TXT(14), d.IdRicetta);
    d.IdTracciabilita = leggiLungo(TXT(15), d.IdTracciabilita);
    d.IdNutrizionali = leggiLungo(TXT(16), d.IdNutrizionali);
    d.Glassatura = leggiIntero(TXT(17), int16_t(d.Glassatura));
    d.GlassaturaTipo = posizione(BOX(4), int16_t(d.GlassaturaTipo));
    d.NumeroANI = leggiIntero(TXT(18), int16_t(d.NumeroANI));
    DatiPlu = d;
}

void Plu::CONTA_PLU()
{
    numArticoli_ = int16_t(CONTA_RIGHE_PLU());
    // Counted while the database was being reopened: not yet the counter's.
    bancoContato_ = Archivio.PLU ? StatoProgramma.BANCO : int16_t(-1);
    pannello_->setText(QStringLiteral("  Articoli inseriti : ") + QString::number(numArticoli_));
}

void Plu::esegui(const std::function<void()>& azione)
{
    // The shared record holds this window's article for the action only:
    // other windows load their own rows into it in between.
    DatiPlu = record_;
    QPointer<Plu> io(this);
    try {
        azione();
    } catch (const std::exception& e) {
        MOSTRA_ERRORE(QStringLiteral("OPERAZIONE NON RIUSCITA"), motivoEccezione(e));
    }
    if (io)
        record_ = DatiPlu;
}

void Plu::comando(int i)
{
    if (occupato_)
        return;
    helpEan_->hide();
    esegui([this, i] {
        LEGGI_MASCHERA();
        switch (i) {
        case 0:
        case 1:
        case 2:
            paginaCorrente_ = int16_t(i + 1);
            TXT(1)->setFocus();
            MOSTRA_PAGINA();
            break;
        case 3: salva(); break;
        case 4: salvaDuplica(); break;
        case 5:
            AZZERA_PLU();
            MOSTRA_PAGINA();
            break;
        case 6: eliminaArticolo(); break;
        case 7: lista(); break;
        case 8: trasmetti(); break;
        case 9:
            mostraFinestra(Finestra::F_IMMAGINI);
            break;
        case 10: esci(); break;
        default: break;
        }
    });
}

bool Plu::stessoBanco()
{
    return STESSO_BANCO(banco_, [this] {
        chiudiLista();
        AZZERA_PLU();
        MOSTRA_PAGINA();
        CONTA_PLU();
    });
}

bool Plu::controllaMaschera()
{
    // The values as the save stores them, read from the fields: a number
    // too wide for its field is refused here with the field's range.
    QVariantMap valori;
    for (const LimitePlu& l : LIMITI_PLU()) {
        const QString testo = TXT(l.campo)->text();
        if (l.campo <= 3)
            valori.insert(QLatin1String(l.colonna), NORMALIZZA_TESTO(testo));
        else if (l.larghezza > 0)
            valori.insert(QLatin1String(l.colonna), testo);
        else
            valori.insert(QLatin1String(l.colonna), numeroDa(l.campo == 4 ? prezzo_.GetTesto() : testo));
    }
    const std::optional<LimitePlu> rifiutato = CONTROLLA_PLU(valori);
    if (!rifiutato)
        return true;
    // The field, on its page.
    const int campo = rifiutato->campo;
    const int16_t pagina = campo == 18 ? 3 : campo >= 10 ? 2 : campo >= 2 ? 1 : paginaCorrente_;
    if (pagina != paginaCorrente_) {
        paginaCorrente_ = pagina;
        MOSTRA_PAGINA();
    }
    TXT(campo)->setFocus();
    return false;
}

bool Plu::salvaMostrato()
{
    if (DatiPlu.Cod == 0) {
        MsgBox(QStringLiteral("Articolo non inserito!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        TXT(0)->setFocus();
        return false;
    }
    if (!stessoBanco() || !controllaMaschera())
        return false;
    try {
        SALVA_PLU(flgNuovo_);
    } catch (const db::Error& e) {
        // The window keeps what was typed, so the code can be changed and
        // the article saved again.
        const QString motivo = flgNuovo_ && e.numero() == db::ErrDuplicate
                                   ? QStringLiteral("Il codice %1 e' gia' usato da un altro PLU.").arg(DatiPlu.Cod)
                                   : e.testo();
        MOSTRA_ERRORE(QStringLiteral("PLU n. %1 NON SALVATO").arg(DatiPlu.Cod), motivo);
        TXT(0)->setFocus();
        return false;
    }
    CONTA_PLU();
    return true;
}

bool Plu::salva()
{
    if (!salvaMostrato())
        return false;
    AZZERA_PLU();
    MOSTRA_PAGINA();
    return true;
}

void Plu::salvaDuplica()
{
    if (!salvaMostrato())
        return;
    flgNuovo_ = true;
    int16_t proposto = 0;
    // The search lets other windows run: the copy is taken from what was saved.
    const DatiPluT salvato = DatiPlu;
    {
        occupato_ = true;
        QPointer<Plu> io(this);
        try {
            proposto = TROVA_CODICE_PLU(DatiPlu.Cod, [] { QCoreApplication::processEvents(); });
        } catch (...) {
            if (io)
                occupato_ = false;
            throw;
        }
        if (!io)
            return;
        occupato_ = false;
    }
    DatiPlu = salvato;
    DatiPlu.Cod = proposto;
    if (DatiPlu.Cod > CODICE_PLU_MAX) {
        MsgBox(QStringLiteral("Codice dopo il 2000 non consentito!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        AZZERA_PLU();
        MOSTRA_PAGINA();
        return;
    }
    KeypadRequest r;
    r.Testo = QStringLiteral("NUOVO CONDICE PLU");
    r.CifreDecimali = 0;
    r.MaxValore = CODICE_PLU_MAX;
    r.FlgCheckMax = true;
    r.Valore = DatiPlu.Cod;
    domande().tastierino(r);
    if (r.SCELTA == 0) {
        AZZERA_PLU();
        MOSTRA_PAGINA();
        return;
    }
    DatiPlu.Cod = CInt(r.Valore);
    TXT(0)->setText(QString::number(DatiPlu.Cod));
    paginaCorrente_ = 1;
    MOSTRA_PAGINA();
}

void Plu::eliminaArticolo()
{
    if (DatiPlu.Cod == 0) {
        MsgBox(QStringLiteral("Articolo non inserito!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        TXT(0)->setFocus();
        return;
    }
    if (flgNuovo_) {
        MsgBox(QStringLiteral("Articolo nuovo!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        TXT(0)->setFocus();
        return;
    }
    if (!stessoBanco())
        return;
    ELIMINA_PLU();
    CONTA_PLU();
    AZZERA_PLU();
    MOSTRA_PAGINA();
}

void Plu::trasmetti()
{
    // The current scale, never the target of an earlier request.
    RichiestaT richiesta;
    richiesta.Tipo = TIPO_PLU;
    if (flgCaricato_) {
        // The article shown is another counter's: neither saved nor sent.
        if (!stessoBanco())
            return;
        richiesta.Selezione = DatiPlu.Cod;
        // A refused value ends here, the article still shown; a copy without
        // a code goes on to the choice of what to send.
        if (MsgBox(QStringLiteral("Salvo prima di inviare?"), vbYesNo, QStringLiteral("QZ"), 4) == vbYes &&
            !salva() && DatiPlu.Cod != 0)
            return;
    } else {
        richiesta.Selezione = SEL_TUTTI;
    }
    if (richiesta.Selezione != 0) {
        if (MsgBox(QStringLiteral("Trasmetto PLU n.") + QString::number(richiesta.Selezione) +
                       QStringLiteral(" alla bilancia?"),
                   vbYesNo, QStringLiteral("QZ"), 4) != vbYes)
            return;
    } else {
        const int scelta = domande().chiedi(QStringLiteral("Trasmetto PLU..."), QStringLiteral("QZ"), 4, 1,
                                            {QStringLiteral("Tutti"), QStringLiteral("Solo Variati"),
                                             QStringLiteral("Annulla")});
        // A box closed without an answer sends nothing, like "Annulla".
        if (scelta == 1)
            richiesta.Selezione = SEL_TUTTI;
        else if (scelta == 2)
            richiesta.Selezione = SEL_PLU_VARIATI;
        else
            return;
    }

    const QString attuale = LEGGI_INI(QStringLiteral("ATTUALEBIL"));
    if (!IsNumeric(attuale))
        throw db::Error(13, QStringLiteral("Tipo non corrispondente."));
    StatoProgramma.ATTUALEBIL = CInt(Val(attuale));

    db::Cursor* bilance = Archivio.BILANCE.get();
    if (bilance && bilance->seek(StatoProgramma.ATTUALEBIL)) {
        if (!LINK_LIBERO())
            return;
        Connessione.IP = bilance->text(QStringLiteral("IP"));
        Connessione.Porta = QString::number(bilance->number(QStringLiteral("Porta")));
        QWidget* proprietario = proprietarioDialoghi(this);
        if (apriTrasmissione())
            apriTrasmissione()(proprietario, richiesta);
        else
            FTX::apri(proprietario, richiesta);
    }
    AZZERA_PLU();
    MOSTRA_PAGINA();
}

void Plu::esci()
{
    if (auto* s = qobject_cast<QMdiSubWindow*>(parentWidget()))
        s->close();
    else
        close();
}

void Plu::closeEvent(QCloseEvent* e)
{
    if (occupato_) {
        e->ignore();
        return;
    }
    if (Setting.FLG_OBBLIGA_SAVE && flgCaricato_) {
        MsgBox(QStringLiteral("SALVA o ANNULLA prima di uscire!"), vbOKOnly, QStringLiteral("QZ"), 3);
        e->ignore();
        return;
    }
    e->accept();
}

void Plu::codiceInserito()
{
    if (!CONTROLLA_VALORE(TXT(0)->text(), 1, CODICE_PLU_MAX)) {
        TXT(0)->clear();
        TXT(0)->setFocus();
        return;
    }
    CARICA_PLU(CInt(Val(TXT(0)->text())), flgNuovo_);
    banco_ = StatoProgramma.BANCO;
    RIEMPI_MASCHERA();
    if (flgNuovo_)
        MsgBox(QStringLiteral("ARTICOLO NUOVO!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
    paginaCorrente_ = 1;
    MOSTRA_PAGINA();
    TXT(1)->setFocus();
}

void Plu::selezionaScheda(int i)
{
    if (occupato_)
        return;
    esegui([this, i] {
        LEGGI_MASCHERA();
        const DatiPluT& d = DatiPlu;
        switch (i) {
        case 0:
            if (CONTROLLA_VALORE(QString::number(d.IdRicetta), 1, Setting.NUM_RICETTE))
                VISUALIZZA_RICETTA(int16_t(d.IdRicetta), d.Descrizione1);
            break;
        case 1:
        case 2: {
            const bool tracciabilita = i == 1;
            const int32_t id = tracciabilita ? d.IdTracciabilita : d.IdNutrizionali;
            if (CONTROLLA_VALORE(QString::number(id), 1, 500))
                VISUALIZZA_NUTRIZIONALI(tracciabilita ? TipoScheda::Tracciabilita : TipoScheda::Nutrizionali,
                                        int16_t(id), d.Descrizione1);
            break;
        }
        default: break;
        }
    });
}

void Plu::pressImmagine(int indice) { TXT(18)->setText(QString::number(indice)); }

void Plu::aggiornaNumerico(int i)
{
    if (i == 4)
        TXT(4)->setText(testoPrezzo(prezzo_));
    else
        TXT(i)->setText(Format(numeroDa(cifre_[size_t(i)].GetTesto()), QStringLiteral("#0")));
}

} // namespace qz
