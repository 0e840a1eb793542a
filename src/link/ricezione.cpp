// Reception: the read requests, the answer rules and the item loop.
#include "ricezione.h"

#include <QElapsedTimer>
#include <QVariant>

#include "database.h"
#include "db.h"
#include "link.h"
#include "log.h"
#include "prepara.h"
#include "protocollo.h"
#include "state.h"

namespace qz {

using namespace protocollo;

namespace {

// Record read request: type, sub, key, "R", CR LF.
QByteArray lettura(uint8_t tipo, uint8_t sub, int32_t codice)
{
    return frameRecord(tipo, sub, codice, OP_LEGGI);
}

// PLU fields in the order they are asked; the price comes first (the probe).
constexpr uint8_t kSubPlu[] = {1, 2, 4, 5, 6, 7, 8, 9, 16, 17, 18, 20, 23, 24, 32, 21, 22, 25, 34, 19, 28, 29};

void accodaTutte(const QList<QByteArray>& richieste)
{
    for (const QByteArray& r : richieste)
        ACCODA_MESSRX(r, QByteArray());
}

// One request over the link: the answer as it stands when the wait ends.
// An answer that did not come whole in time may still be on its way: the
// connection is closed and opened again, so that no late byte can pass for
// the answer to a later request. `persa` is set when the link is gone.
QByteArray chiedi(const QByteArray& testo, bool& persa)
{
    Connessione.Testo = testo;
    Connessione.Risposta.clear();
    INVIA_MESSAGGIO();
    const QByteArray risposta = Connessione.Risposta;
    if (IP_OFFLINE(Connessione.IP) || risposta.contains("\r\n"))
        return risposta;
    if (CONNESSIONE_ATTIVA()) {
        SCRIVI_LOG_TX(QStringLiteral("  "), QStringLiteral("Risposta non completa nel tempo di attesa: connessione riaperta"));
        CHIUDE_CONNESSIONE();
        APRE_CONNESSIONE();
    }
    if (!CONNESSIONE_ATTIVA())
        persa = true;
    return risposta;
}

void accodaElemento(int16_t tipo, int n)
{
    switch (tipo) {
    case TIPO_LOTTI: ACCODA_RICHIESTE_LOTTI(n); break;
    case TIPO_NUTRIZIONALI: ACCODA_RICHIESTE_NUTRIZIONALI(n); break;
    case TIPO_RICETTE: ACCODA_RICHIESTE_RICETTE(n); break;
    case TIPO_PLU: ACCODA_RICHIESTE_PLU(n); break;
    case TIPO_DATI_BILANCIA: ACCODA_RICHIESTE_BILANCIA(n); break;
    case TIPO_PARZIALI_BANCO: ACCODA_RICHIESTA_TOTALI(int16_t(n), 0); break;
    case TIPO_TOTALI_BANCO: ACCODA_RICHIESTA_TOTALI(int16_t(n), 1); break;
    case TIPO_TOTALI_OPERATORI: ACCODA_RICHIESTA_TOTALI(int16_t(2000 + n), 1); break;
    case TIPO_PARZIALI_OPERATORI: ACCODA_RICHIESTA_TOTALI(int16_t(2000 + n), 0); break;
    default: break;
    }
}

// The PLU fields the scale answers with digits.
bool campoNumerico(const QByteArray& richiesta)
{
    if (richiesta.size() < 2 || static_cast<uint8_t>(richiesta.at(0)) != MESS_PLU)
        return false;
    switch (static_cast<uint8_t>(richiesta.at(1))) {
    case 1: case 2: case 5: case 6: case 7: case 9: case 16: case 17: case 18:
    case 20: case 21: case 25: case 28: case 29: return true;
    default: return false;
    }
}

// A totals record: the code in five digits, then (PLU) 16 characters of
// description, then figures; an operator record is figures only.
bool recordTotali(uint8_t sub, const QByteArray& testo)
{
    const int codice = sub == 1 ? 10 : 5;
    if (testo.size() < codice)
        return false;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const char c = testo.at(i);
        const bool descrizione = sub != 1 && i >= 5 && i < 21;
        if (descrizione)
            continue;
        if (i < codice ? (c < '0' || c > '9') : (c != ' ' && (c < '0' || c > '9')))
            return false;
    }
    return true;
}

bool tipoTotali(int16_t tipo) { return tipo >= TIPO_PARZIALI_BANCO && tipo <= TIPO_PARZIALI_OPERATORI; }

int numeroRicette()
{
    // The highest recipe code the program works with (500 or 2000).
    return Setting.NUM_RICETTE > 0 ? Setting.NUM_RICETTE : 500;
}

} // namespace

QList<QByteArray> RICHIESTE_PLU(int32_t codice)
{
    QList<QByteArray> out;
    for (uint8_t s : kSubPlu)
        out << lettura(MESS_PLU, s, codice);
    return out;
}

QList<QByteArray> RICHIESTE_LOTTI(int32_t codice)
{
    QList<QByteArray> out;
    for (int k = 0; k < 10; ++k)
        out << lettura(MESS_LOTTI, uint8_t(48 + k), codice);
    return out;
}

QList<QByteArray> RICHIESTE_NUTRIZIONALI(int32_t codice)
{
    // Rows of 40 characters are read back through the same type.
    QList<QByteArray> out;
    for (int k = 0; k < 10; ++k)
        out << lettura(MESS_NUTRIZIONALI, uint8_t(48 + k), codice);
    return out;
}

QList<QByteArray> RICHIESTE_RICETTE(int32_t codice)
{
    QList<QByteArray> out;
    out << lettura(MESS_RICETTE_TESTO, 'd', codice);
    for (int b = 48; b <= 83; ++b)
        out << lettura(MESS_RICETTE_ATTRIBUTI, uint8_t(b), codice);
    for (int b = 48; b <= 83; ++b)
        out << lettura(MESS_RICETTE_TESTO, uint8_t(b), codice);
    return out;
}

QByteArray RICHIESTA_BILANCIA(int n)
{
    if (n == 1)
        return frameImpostazione(MESS_INTESTAZIONE, 3, OP_LEGGI, "00");
    if (n >= 2 && n <= 11)
        return frameImpostazione(MESS_INTESTAZIONE, 2, OP_LEGGI, "0" + QByteArray::number(n - 2));
    if (n >= 12 && n <= 17)
        return frameImpostazione(MESS_INTESTAZIONE, 4, OP_LEGGI, "0" + QByteArray::number(n - 12));
    if (n == 18)
        return frameImpostazione(MESS_OPZIONI, 1, OP_LEGGI, "00");
    if (n == 19)
        return frameImpostazione(MESS_OPZIONI, 3, OP_LEGGI, "00");
    return {};
}

QByteArray RICHIESTA_TOTALI(int16_t n, int16_t azzera)
{
    const char op = azzera != 0 ? OP_CANCELLA : OP_LEGGI;
    if (n > 2000)
        return frameRecord(MESS_TOTALI, 1, n - 2000, op);
    return frameRecord(MESS_TOTALI, 2, n, op);
}

void ACCODA_RICHIESTE_PLU(int32_t codice) { accodaTutte(RICHIESTE_PLU(codice)); }
void ACCODA_RICHIESTE_LOTTI(int32_t codice) { accodaTutte(RICHIESTE_LOTTI(codice)); }
void ACCODA_RICHIESTE_NUTRIZIONALI(int32_t codice) { accodaTutte(RICHIESTE_NUTRIZIONALI(codice)); }
void ACCODA_RICHIESTE_RICETTE(int32_t codice) { accodaTutte(RICHIESTE_RICETTE(codice)); }

void ACCODA_RICHIESTE_BILANCIA(int n)
{
    const QByteArray r = RICHIESTA_BILANCIA(n);
    if (!r.isEmpty())
        ACCODA_MESSRX(r, QByteArray());
}

void ACCODA_RICHIESTA_TOTALI(int16_t n, int16_t azzera) { ACCODA_MESSRX(RICHIESTA_TOTALI(n, azzera), QByteArray()); }

bool RISPOSTA_VUOTA(const QByteArray& risposta)
{
    if (risposta.isEmpty())
        return true;
    if (ESITO_ERRORE(risposta))
        return true;
    return risposta.size() >= 2 && risposta.at(0) == '\0' && risposta.at(1) == '\0';
}

QByteArray RISPOSTA_DA_MEMORIZZARE(const QByteArray& risposta)
{
    if (risposta.size() < 3)
        return QByteArrayLiteral("E1  ");
    // The answer ends at its CR LF; bytes that came after it belong to no
    // request. An answer cut short by the wait has no CR LF to drop.
    const qsizetype fine = risposta.indexOf("\r\n");
    return fine < 0 ? risposta : risposta.left(fine);
}

void MEMORIZZA_RISPOSTA(qint64 idmess, const QByteArray& risposta)
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    Archivio.DB->execute(QStringLiteral("UPDATE MESSRX SET Risposta = ? WHERE Idmess = ?"),
                         {queueText(risposta.left(250)), idmess});
}

int NUMERO_ELEMENTI(int16_t tipo)
{
    switch (tipo) {
    case TIPO_LOTTI:
    case TIPO_NUTRIZIONALI: return 500;
    case TIPO_RICETTE: return numeroRicette();
    case TIPO_PLU: return 2000;
    case TIPO_DATI_BILANCIA: return 19;
    case TIPO_PARZIALI_BANCO:
    case TIPO_TOTALI_BANCO: return 2000;
    case TIPO_TOTALI_OPERATORI:
    case TIPO_PARZIALI_OPERATORI: return 9;
    default: return 0;
    }
}

int MASSIMO_AVANZAMENTO(int16_t tipo)
{
    switch (tipo) {
    case TIPO_LOTTI:
    case TIPO_NUTRIZIONALI: return 501;
    case TIPO_RICETTE: return numeroRicette() + 1;
    case TIPO_PLU: return 2001;
    case TIPO_DATI_BILANCIA: return 101;
    case TIPO_PARZIALI_BANCO:
    case TIPO_TOTALI_BANCO: return 2010;
    case TIPO_TOTALI_OPERATORI:
    case TIPO_PARZIALI_OPERATORI: return 10;
    default: return 0;
    }
}

void ELABORA_ELEMENTO(const QList<qint64>& idmess, const QList<QByteArray>& risposte,
                      const std::function<void()>& eventi)
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    db::Transaction t(*Archivio.DB);
    for (qsizetype i = 0; i < idmess.size() && i < risposte.size(); ++i)
        MEMORIZZA_RISPOSTA(idmess.at(i), RISPOSTA_DA_MEMORIZZARE(risposte.at(i)));
    ELABORA_RISPOSTE(eventi);
    t.commit();
}

bool RISPOSTA_DI_FORMA(const QByteArray& richiesta, const QByteArray& risposta)
{
    if (!RISPOSTA_COMPLETA(risposta))
        return false;
    const QByteArray testo = RISPOSTA_DA_MEMORIZZARE(risposta);
    if (RISPOSTA_VUOTA(testo))
        return true;
    if (richiesta.size() >= 2 && static_cast<uint8_t>(richiesta.at(0)) == MESS_TOTALI)
        return recordTotali(static_cast<uint8_t>(richiesta.at(1)), testo);
    if (!campoNumerico(richiesta))
        return true;
    qsizetype da = 0, a = testo.size();
    while (da < a && testo.at(da) == ' ')
        ++da;
    while (a > da && testo.at(a - 1) == ' ')
        --a;
    if (da == a)
        return false;
    for (qsizetype i = da; i < a; ++i)
        if (testo.at(i) < '0' || testo.at(i) > '9')
            return false;
    return true;
}

bool RICEVI_ELEMENTO(int16_t tipo, int n, int& ricevuti, const std::function<void()>& accodato,
                     const std::function<void()>& eventi, EsitoRicezione* esito)
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    db::Database& dbase = *Archivio.DB;
    EsitoRicezione locale;
    EsitoRicezione& e = esito ? *esito : locale;
    {
        CodaInTransazione coda;
        SVUOTA_MESSAGGI();
        accodaElemento(tipo, n);
    }
    if (accodato)
        accodato();

    QList<qint64> idmess;
    QList<QByteArray> richieste;
    for (const QVariantList& r : dbase.select(QStringLiteral("SELECT Idmess, Testo FROM MESSRX ORDER BY Idmess"))) {
        idmess << r.value(0).toLongLong();
        richieste << queueBytes(r.value(1).toString());
    }
    if (richieste.isEmpty())
        return false;

    bool persa = false;
    const QByteArray sonda = chiedi(richieste.first(), persa);
    e.silenzi = RISPOSTA_COMPLETA(sonda) ? 0 : e.silenzi + 1;
    if (!RISPOSTA_COMPLETA(sonda)) {
        if (!sonda.isEmpty()) {
            e.incompleti << n;
            // Zeroed on the scale, the record exists only in these bytes.
            if (tipo == TIPO_TOTALI_BANCO || tipo == TIPO_TOTALI_OPERATORI) {
                SCRIVI_LOG_TX(QStringLiteral("ERRORE"),
                              QStringLiteral("Totali non memorizzati, risposta non completa: codice %1").arg(n));
                SCRIVI_LOG_TX_BYTES(QStringLiteral("ERRORE"), sonda);
            }
        }
        return false;
    }
    if (persa)
        return false;
    const bool primaRisposta = !e.risposto;
    e.risposto = true;

    if (tipoTotali(tipo) && !RISPOSTA_DI_FORMA(richieste.first(), sonda)) {
        e.rifiutati << n;
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Totali non memorizzati, risposta non valida: codice %1").arg(n));
        SCRIVI_LOG_TX_BYTES(QStringLiteral("ERRORE"), sonda);
        return false;
    }
    if (tipoTotali(tipo)) {
        const bool parziali = tipo == TIPO_PARZIALI_BANCO || tipo == TIPO_PARZIALI_OPERATORI;
        const int16_t parziale = parziali ? -1 : 0;
        // The record goes to the totals first and on its own: read (and maybe
        // zeroed) on the scale, it exists nowhere else, and a queue row that
        // cannot be written must not take it back. The previous partials go
        // with the first answer, in its transaction.
        db::Transaction t(dbase);
        if (parziali && primaRisposta)
            dbase.execute(tipo == TIPO_PARZIALI_BANCO ? QStringLiteral("DELETE FROM VENDPLUTEMP")
                                                      : QStringLiteral("DELETE FROM VENDOPTEMP"));
        if (!RISPOSTA_VUOTA(sonda)) {
            if (tipo == TIPO_PARZIALI_BANCO || tipo == TIPO_TOTALI_BANCO)
                SALVA_TOTALI_PLU(parziale, sonda);
            else
                SALVA_TOTALI_OPERATORE(parziale, sonda);
        }
        t.commit();
        if (RISPOSTA_VUOTA(sonda))
            return false;
        ++ricevuti;
        MEMORIZZA_RISPOSTA(idmess.first(), sonda);
        return true;
    }
    if (RISPOSTA_VUOTA(sonda))
        return false;

    bool diForma = RISPOSTA_DI_FORMA(richieste.first(), sonda);
    bool completo = true;
    QList<QByteArray> risposte{sonda};
    for (qsizetype i = 1; i < richieste.size(); ++i) {
        QByteArray r = chiedi(richieste.at(i), persa);
        e.silenzi = RISPOSTA_COMPLETA(r) ? 0 : e.silenzi + 1;
        // An item cut short by a lost link is not stored in part.
        if (persa)
            return false;
        if (RISPOSTA_COMPLETA(r)) {
            diForma = diForma && RISPOSTA_DI_FORMA(richieste.at(i), r);
        } else {
            // Part of a value is no value: the field keeps what it had.
            completo = false;
            r.clear();
        }
        risposte << r;
        if (eventi)
            eventi();
    }
    if (!diForma) {
        e.rifiutati << n;
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Record %1 non memorizzato: risposta non valida").arg(n));
        return false;
    }
    ELABORA_ELEMENTO(idmess, risposte, eventi);
    ++ricevuti;
    if (!completo)
        e.incompleti << n;
    return true;
}

namespace {

// Groups the writes of a run into one commit now and then, so that a run of
// thousands of items does not wait on the disk for each one. Every item
// stays all-or-nothing in a savepoint of its own; chiudi() commits (and
// reports a failure), and what is complete is committed also when a failure
// unwinds the run.
class Lotto {
public:
    explicit Lotto(db::Database& d) : db_(d) {}
    ~Lotto()
    {
        if (!aperto_)
            return;
        try {
            db_.commit();
        } catch (const db::Error&) {
            try {
                db_.rollback();
            } catch (const db::Error&) {
            }
        }
    }
    Lotto(const Lotto&) = delete;
    Lotto& operator=(const Lotto&) = delete;

    void apri()
    {
        if (aperto_ || db_.inTransaction())
            return;
        db_.begin();
        aperto_ = true;
        tempo_.start();
    }
    void chiudi()
    {
        if (!aperto_)
            return;
        aperto_ = false;
        try {
            db_.commit();
        } catch (const db::Error&) {
            try {
                db_.rollback();
            } catch (const db::Error&) {
            }
            throw;
        }
    }
    bool maturo() const { return aperto_ && tempo_.elapsed() >= 1000; }

private:
    db::Database& db_;
    bool aperto_ = false;
    QElapsedTimer tempo_;
};

} // namespace

bool CICLO_RICEZIONE(int16_t tipo, const bool& stop, int& ricevuti, const std::function<void(int)>& passo,
                     const std::function<void()>& eventi, EsitoRicezione* esito)
{
    const int elementi = NUMERO_ELEMENTI(tipo);
    if (elementi == 0)
        return true;
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));

    EsitoRicezione locale;
    EsitoRicezione& e = esito ? *esito : locale;
    Lotto lotto(*Archivio.DB);
    bool persa = false;
    for (int n = 1; n <= elementi && !stop; ++n) {
        // A connection that dropped answers nothing more: every later item
        // would be skipped.
        if (!CONNESSIONE_ATTIVA()) {
            persa = true;
            break;
        }
        lotto.apri();
        std::function<void()> accodato;
        if (passo)
            accodato = [&passo, n] { passo(n); };
        const int prima = ricevuti;
        const int rifiutatiPrima = static_cast<int>(e.rifiutati.size());
        RICEVI_ELEMENTO(tipo, n, ricevuti, accodato, eventi, &e);
        // A record read (and maybe zeroed) on the scale is on disk before
        // the next request leaves.
        if ((tipoTotali(tipo) && ricevuti > prima) || lotto.maturo())
            lotto.chiudi();
        // Waiting 5 seconds for each of thousands of items helps no one.
        if (e.silenzi >= SILENZI_MASSIMI || (e.silenzi > 0 && !e.risposto)) {
            e.muta = true;
            break;
        }
        if (ricevuti == 0 && e.rifiutati.size() > rifiutatiPrima) {
            e.estranea = true;
            break;
        }
    }
    lotto.chiudi();
    // The last item may have lost the link too.
    return !persa && CONNESSIONE_ATTIVA();
}

} // namespace qz
