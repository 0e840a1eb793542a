// The counters editor's procedures on the database: loading and saving the
// counter shown, new and deleted counters, the change of the current
// counter, the hand-over to the transmit window, and the scale rows.
#include "banchi.h"

#include <QCoreApplication>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QTreeWidget>

#include "ask.h"
#include "bilancia.h"
#include "database.h"
#include "db.h"
#include "fbil.h"
#include "ftx.h"
#include "ini.h"
#include "link.h"
#include "log.h"
#include "finestre.h"
#include "schema.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

QString colonna(const char* radice, int k)
{
    return QLatin1String(radice) + QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
}

// Empty when the table holds no row: the cursor is moved to its first row
// first, so rows changed by statements since its last move count.
bool tabellaVuota(const std::unique_ptr<db::Cursor>& c)
{
    if (!c)
        return true;
    c->moveFirst();
    return VERIFICA_VUOTO(c);
}

void attendi() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The save's error box, as every editor shows it.
void mostraErrore(const db::Error& e)
{
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
    MsgBox(QStringLiteral("ERRORE!\r\n") + e.testo(), vbOKOnly, QStringLiteral("ERR N.") + QString::number(e.numero()),
           3);
}

QString domandaPassaggio(int16_t verso)
{
    return QStringLiteral("PASSO DAL BANCO ") + LEGGI_DESCRIZIONE_BANCO(StatoProgramma.BANCO) +
           QStringLiteral(" al Banco ") + LEGGI_DESCRIZIONE_BANCO(verso) + QStringLiteral("?");
}

} // namespace

// ---------------------------------------------------------------- counters

int16_t BANCHI::TROVA_CODICE_BANCO()
{
    for (int n = 1; n <= 30000; ++n) {
        db::Cursor* c = Archivio.BANCHI.get();
        if (!c)
            throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
        if (!c->seek(n))
            return static_cast<int16_t>(n);
        attendi();
    }
    return 0;
}

bool BANCHI::CAMBIA_BANCO(int16_t n)
{
    SCRIVI_LOG_OPERAZIONI(QStringLiteral("Passa al banco ") + QString::number(n));

    if (tabellaVuota(Archivio.BILANCE)) {
        MsgBox(QStringLiteral("NESSUNA BILANCIA PRESENTE!"), vbOKOnly, QStringLiteral("QZ"), 3);
        return false;
    }
    // The database is opened on the counter's own tables: a number without
    // a counter row would leave it without them.
    if (!schema::validCounter(n) || !Archivio.BANCHI || !Archivio.BANCHI->seek(n)) {
        MsgBox(QStringLiteral("BANCO NON TROVATO!"), vbOKOnly, QStringLiteral("QZ"), 3);
        return false;
    }
    const QVariant prima = Archivio.DB->scalar(
        QStringLiteral("SELECT ID FROM BILANCE WHERE NBanco = ? ORDER BY ID LIMIT 1"), {n});
    if (prima.isNull()) {
        MsgBox(QStringLiteral("IMPOSSIBILE SELEZIONARE UN BANCO SENZA BILANCE!"), vbOKOnly, QStringLiteral("QZ"), 1);
        return false;
    }
    // The editors' records belong to the counter being left: with saving
    // required, each open editor is asked first, as for a change of database.
    if (!editorLiberi())
        return false;
    // The database is closed and reopened: not under a job that uses the
    // queues and the cursors.
    LinkJob job;
    if (!job.ok()) {
        avvisaLinkOccupato();
        return false;
    }

    // Closes, compacts into a copy that replaces the file only when complete,
    // and reopens on the counter's tables. The settings name the new counter
    // only once that has worked; otherwise the previous one stays current.
    const int16_t bancoPrima = StatoProgramma.BANCO;
    const QString archivio = StatoProgramma.ATTUALEDB;
    StatoProgramma.BANCO = n;
    QString errore;
    if (!COMPATTA_DB(&errore)) {
        StatoProgramma.BANCO = bancoPrima;
        StatoProgramma.ATTUALEDB = archivio;
        APRE_DB();
        MsgBox(QStringLiteral("Impossibile passare al banco %1!\n").arg(n) + errore, vbOKOnly,
               QStringLiteral("ERRORE"), 3);
        return false;
    }
    StatoProgramma.ATTUALEBIL = static_cast<int16_t>(prima.toLongLong());
    SCRIVI_INI(QStringLiteral("ATTUALEBIL"), QString::number(StatoProgramma.ATTUALEBIL));
    SCRIVI_INI(QStringLiteral("BANCO"), QString::number(n));

    SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);
    return true;
}

QString BANCHI::INDIRIZZO_COPIA(const QString& ip, bool* esaurito)
{
    if (esaurito)
        *esaurito = false;
    const QString s = Trim(ip);
    const qsizetype punto = s.lastIndexOf(QLatin1Char('.'));
    QString prefisso = s;
    double ultima = 0;
    if (punto >= 0) {
        QString resto = s.mid(punto + 1);
        if (!IsNumeric(resto))
            return {};
        ultima = NumeroLocale(resto);
        prefisso = s.left(punto + 1);
    }
    db::Database* d = Archivio.DB.get();
    if (!d)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    // Every scale of every counter counts, its address compared exactly
    // (the column's own comparison ignores case). The last part stays a
    // host number a scale can have, 1 to 254.
    int numero = ultima < 1 ? 0 : (ultima >= UltimoIndirizzoCopia ? UltimoIndirizzoCopia : CInt(ultima));
    while (numero < UltimoIndirizzoCopia) {
        ++numero;
        const QString candidato = prefisso + QString::number(numero);
        if (d->scalar(QStringLiteral("SELECT COUNT(*) FROM BILANCE WHERE IP = ? COLLATE BINARY"), {candidato}).toLongLong() == 0)
            return candidato;
        attendi();
        if (Archivio.DB.get() != d)
            throw db::Error(db::ErrGeneric, QStringLiteral("Archivio chiuso"));
    }
    if (esaurito)
        *esaurito = true;
    return {};
}

int16_t BANCHI::TROVA_BANCO(int16_t id) { return TROVA_BANCO_BILANCIA(id); }

void BANCHI::ASSEGNA_BILANCIA(int16_t id, int16_t banco) { ASSOCIA_BANCO(id, banco); }

void BANCHI::CARICA_BANCHI()
{
    lista_->clear();
    db::Cursor* c = Archivio.BANCHI.get();
    if (!c)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    c->moveFirst();
    while (!c->eof()) {
        auto* riga = new QTreeWidgetItem(lista_);
        riga->setText(0, QString::number(c->number(QStringLiteral("IdBanco"))));
        riga->setText(1, c->text(QStringLiteral("Descrizione")));
        c->moveNext();
    }
    if (caricaBanco(StatoProgramma.BANCO)) {
        for (int i = 0; i < lista_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* riga = lista_->topLevelItem(i);
            if (riga->text(0) == QString::number(StatoProgramma.BANCO)) {
                lista_->setCurrentItem(riga);
                riga->setSelected(true);
                break;
            }
        }
    }
    flgCaricato_ = true;
}

bool BANCHI::caricaBanco(int16_t idBanco)
{
    db::Cursor* c = Archivio.BANCHI.get();
    if (!c)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    if (!c->seek(idBanco))
        return false;
    DatiBancoT d;
    d.IdBanco = static_cast<int16_t>(c->number(QStringLiteral("IdBanco")));
    d.Descrizione = c->text(QStringLiteral("Descrizione"));
    for (int k = 1; k <= 8; ++k) {
        d.NomeOP[k] = c->text(colonna("NomeOP", k));
        d.IDBIL[k] = static_cast<int16_t>(c->number(colonna("IDBIL", k)));
    }
    for (int k = 1; k <= 12; ++k)
        d.Tara[k] = static_cast<float>(c->real(colonna("Tara", k)));
    d.FLGTUTTE = static_cast<int16_t>(c->number(QStringLiteral("FLGTUTTE")));
    dati_ = d;
    idCaricato_ = d.IdBanco;
    pubblica();
    return true;
}

bool BANCHI::SALVA_BANCO()
{
    salvaFallito_ = false;
    // Only the row the record came from; a cleared record writes nothing.
    if (idCaricato_ == 0)
        return false;
    db::Cursor* c = Archivio.BANCHI.get();
    if (!c)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    if (!c->seek(idCaricato_))
        return false;
    if (!testiAmmessi()) {
        salvaFallito_ = true;
        return false;
    }
    try {
        c->edit();
        c->set(QStringLiteral("Descrizione"), dati_.Descrizione);
        for (int k = 1; k <= 8; ++k)
            c->set(colonna("NomeOP", k), dati_.NomeOP[k]);
        for (int k = 1; k <= 12; ++k)
            c->set(colonna("Tara", k), static_cast<double>(dati_.Tara[k]));
        c->set(QStringLiteral("FLGTUTTE"), dati_.FLGTUTTE);
        // The slots stay as the row holds them.
        c->update();
    } catch (const db::Error& e) {
        if (c->editing())
            c->cancelUpdate();
        salvaFallito_ = true;
        mostraErrore(e);
        return false;
    }
    return true;
}

bool BANCHI::testiAmmessi()
{
    // The boxes take up to 30 characters; the columns may hold fewer. The
    // user is told which box and how many, not the database's words.
    QHash<QString, int> larghezze;
    for (const db::Column& col : Archivio.DB->columns(QStringLiteral("BANCHI")))
        if (col.type == db::Type::Text && col.size > 0)
            larghezze.insert(col.name.toUpper(), col.size);
    const auto rifiuta = [&](int box, const QString& testo, int pagina) {
        MsgBox(testo, vbOKOnly, QStringLiteral("AVVISO"), 3);
        if (!txt_[static_cast<size_t>(box)]->isVisible()) {
            paginaCorrente_ = static_cast<int16_t>(pagina);
            MOSTRA_PAGINA();
        }
        focusA(box);
        return false;
    };
    const int banco = larghezze.value(QStringLiteral("DESCRIZIONE"));
    if (banco > 0 && dati_.Descrizione.size() > banco)
        return rifiuta(0, QStringLiteral("Nome del banco troppo lungo: al massimo %1 caratteri!").arg(banco), 1);
    for (int k = 1; k <= 8; ++k) {
        const int n = larghezze.value(colonna("NomeOP", k).toUpper());
        if (n > 0 && dati_.NomeOP[k].size() > n)
            return rifiuta(k, QStringLiteral("Nome operatore %1 troppo lungo: al massimo %2 caratteri!").arg(k).arg(n), 2);
    }
    return true;
}

void BANCHI::AZZERA_BANCO()
{
    flgCaricato_ = false;
    paginaCorrente_ = -1;
    dati_ = DatiBancoT{};
    dati_.IdBanco = 1;
    idCaricato_ = 0;
    pubblica();
}

void BANCHI::CREA_BANCO()
{
    const int16_t n = TROVA_CODICE_BANCO();
    if (n < 1)
        return;
    QVariantList valori{n, QStringLiteral("BANCO N.%1").arg(n)};
    QStringList nomi{QStringLiteral("IdBanco"), QStringLiteral("Descrizione")};
    for (int k = 1; k <= 8; ++k) {
        nomi << colonna("NomeOP", k);
        valori << QStringLiteral("OP.%1").arg(k);
    }
    for (int k = 1; k <= 12; ++k) {
        nomi << colonna("Tara", k);
        valori << 0;
    }
    for (int k = 1; k <= 8; ++k) {
        nomi << colonna("IDBIL", k);
        valori << 0;
    }
    nomi << QStringLiteral("FLGTUTTE");
    valori << 0;
    QStringList segni;
    for (int i = 0; i < nomi.size(); ++i)
        segni << QStringLiteral("?");
    Archivio.DB->execute(QStringLiteral("INSERT INTO BANCHI (%1) VALUES (%2)")
                             .arg(nomi.join(QStringLiteral(", ")), segni.join(QStringLiteral(", "))),
                         valori);
    CREA_TABELLE_BANCO(n);
}

void BANCHI::eliminaBanco()
{
    const int16_t id = dati_.IdBanco;
    if (id == 1) {
        MsgBox(QStringLiteral("Primo banco non eliminabile!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        return;
    }
    MsgBox(QStringLiteral("Attenzione perderai tutti i dati di quel banco!"), vbOKOnly, QStringLiteral("AVVISO"), 3);
    if (MsgBox(QStringLiteral("Cancello il banco?"), vbYesNo, QStringLiteral("AVVISO"), 3) != vbYes)
        return;
    // Its tables must not stand under the open cursors while they are dropped.
    if (id == StatoProgramma.BANCO && !CAMBIA_BANCO(1))
        return;
    QString motivo;
    const bool eliminato = ELIMINA_BANCO(id, &motivo);
    AZZERA_BANCO();
    CARICA_BANCHI();
    CONTA_BANCHI();
    MOSTRA_PAGINA();
    // The deletion already wrote its "ERRORE" line; the box adds its reason.
    if (!eliminato || (Archivio.BANCHI && Archivio.BANCHI->seek(id)))
        MsgBox(QStringLiteral("Impossibile cancellare il banco!") +
                   (motivo.isEmpty() ? QString() : QLatin1Char('\n') + motivo),
               vbOKOnly, QStringLiteral("ERRORE"), 3);
    else
        MsgBox(QStringLiteral("Banco Cancellato!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
    SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);
}

void BANCHI::selezionaBanco()
{
    if (dati_.IdBanco < 1)
        return;
    if (MsgBox(domandaPassaggio(dati_.IdBanco), vbYesNo, QStringLiteral("QZ"), 3) != vbYes)
        return;
    CAMBIA_BANCO(dati_.IdBanco);
}

void BANCHI::trasmetti()
{
    const int16_t tipo = tipoInvio_;
    if (tipo != TIPO_OPERATORI && tipo != TIPO_TARE)
        return;
    if (!LINK_LIBERO())
        return;
    if (flgCaricato_ && MsgBox(QStringLiteral("Salvo prima di inviare?"), vbYesNo, QStringLiteral("QZ"), 4) == vbYes) {
        if (!SALVA_BANCO() && salvaFallito_)
            return;
        AZZERA_BANCO();
        CARICA_BANCHI();
        MOSTRA_PAGINA();
    }
    if (MsgBox(QStringLiteral("Procedo con l'invio?"), vbYesNo, QStringLiteral("QZ"), 4) != vbYes)
        return;
    db::Cursor* b = Archivio.BILANCE.get();
    if (!b || !b->seek(1) || !LINK_LIBERO())
        return;
    Connessione.IP = b->text(QStringLiteral("IP"));
    Connessione.Porta = QString::number(b->number(QStringLiteral("Porta")));
    RichiestaT richiesta;
    richiesta.Tipo = tipo;
    richiesta.IdBilDest = 1;
    FTX::apri(proprietarioDialoghi(this), richiesta);
}

// ---------------------------------------------------------------- scale rows

void BANCHI::duplicaBilancia(int riga)
{
    if (riga < 1 || riga > 4)
        return;
    if (MsgBox(QStringLiteral("CREO UNA COPIA DELLA BILANCIA?"), vbYesNo, QStringLiteral("AVVISO"), 4) != vbYes)
        return;
    LEGGI_CAMPI();
    const int16_t sorgente = dati_.IDBIL[riga];
    db::Cursor* b = Archivio.BILANCE.get();
    if (!b || sorgente == 0 || !b->seek(sorgente))
        return;
    QList<QPair<QString, QVariant>> valori;
    for (const db::Column& c : b->columns())
        valori.append({c.name, b->value(c.name)});
    // The next number after the highest, within what the scale editor opens.
    const qint64 nuovo = Archivio.DB->scalar(QStringLiteral("SELECT MAX(ID) FROM BILANCE")).toLongLong() + 1;
    if (nuovo > NUMERO_MASSIMO_BILANCIA) {
        MsgBox(QStringLiteral("Nessun numero di bilancia libero per la copia!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        return;
    }
    bool esaurito = false;
    const QString ip = INDIRIZZO_COPIA(b->text(QStringLiteral("IP")), &esaurito);
    if (esaurito)
        MsgBox(QStringLiteral("Nessun indirizzo IP libero per la copia!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
    if (ip.isEmpty())
        return;

    // The copy and its slot go in together. It goes to the counter shown,
    // the one its NBanco (copied from the source) names.
    {
        db::Transaction tx(*Archivio.DB);
        db::Cursor copia(*Archivio.DB, QStringLiteral("BILANCE"));
        copia.addNew();
        for (const auto& [nome, valore] : valori) {
            if (nome.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                copia.set(nome, nuovo);
            else if (nome.compare(QLatin1String("IP"), Qt::CaseInsensitive) == 0)
                copia.set(nome, ip);
            else
                copia.set(nome, valore);
        }
        copia.update();
        ASSEGNA_BILANCIA(static_cast<int16_t>(nuovo), idCaricato_ > 0 ? idCaricato_ : StatoProgramma.BANCO);
        tx.commit();
    }
    AZZERA_BANCO();
    CARICA_BANCHI();
    MOSTRA_PAGINA();
}

void BANCHI::selezionaBilancia(int riga)
{
    if (riga < 1 || riga > 4 || !LINK_LIBERO())
        return;
    LEGGI_CAMPI();
    const int16_t id = dati_.IDBIL[riga];
    int16_t banco = StatoProgramma.BANCO;
    db::Cursor* b = Archivio.BILANCE.get();
    if (b && id != 0 && b->seek(id))
        banco = static_cast<int16_t>(b->number(QStringLiteral("NBanco")));
    if (banco != StatoProgramma.BANCO && MsgBox(domandaPassaggio(banco), vbYesNo, QStringLiteral("QZ"), 3) == vbYes)
        CAMBIA_BANCO(banco);
    if (!LINK_LIBERO())
        return;
    StatoProgramma.ATTUALEBIL = id;
    SCRIVI_INI(QStringLiteral("ATTUALEBIL"), QString::number(id));
    SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);
}

void BANCHI::apriBilancia(int riga)
{
    if (riga < 1 || riga > 4 || !LINK_LIBERO())
        return;
    const int16_t id = dati_.IDBIL[riga];
    StatoProgramma.ATTUALEBIL = id;
    SCRIVI_INI(QStringLiteral("ATTUALEBIL"), QString::number(id));
    SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);
    SELEZIONA_BILANCIA(id, dati_.IdBanco);
}

} // namespace qz
